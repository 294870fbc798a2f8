<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>PlotWindow</name>
    <message numerus="yes">
        <location filename="../plot/plotwindow.cpp" line="829"/>
        <source>Exporting %n row(s)...</source>
        <translation>
            <numerusform>Exporting %n row...</numerusform>
            <numerusform>Exporting %n rows...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../plot/plotwindow.cpp" line="844"/>
        <source>Exported %n row(s) to &apos;%1&apos;.</source>
        <translation>
            <numerusform>Exported %n row to &apos;%1&apos;.</numerusform>
            <numerusform>Exported %n rows to &apos;%1&apos;.</numerusform>
        </translation>
    </message>
</context>
</TS>
