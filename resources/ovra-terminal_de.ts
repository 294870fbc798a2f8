<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DialogFactory</name>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="14"/>
        <source>Factory Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="20"/>
        <source>ARC Management Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="26"/>
        <source>ARC Management Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="46"/>
        <source>ARC Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="57"/>
        <source>Imax (0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="62"/>
        <source>du/dt (1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="70"/>
        <source>ARC Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="83"/>
        <source>ARC Time (s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="96"/>
        <source>ARC Wait Time (s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="109"/>
        <source>ARC Ramp (V/s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="122"/>
        <source>Set ARC Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="137"/>
        <source>Special</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="143"/>
        <source>Iset adjustable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="150"/>
        <source>Set Special</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="163"/>
        <source>Date/Time (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="169"/>
        <source>Date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="179"/>
        <source>17-09-12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="186"/>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="196"/>
        <source>15:05:15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="203"/>
        <source>Set Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogFirmwareUpdate</name>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="14"/>
        <source>Firmware Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="20"/>
        <source>Select a firmware update file (HEX file) for flashing via the selected serial port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="48"/>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="64"/>
        <source>Check this box if the last flashing failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="71"/>
        <source>Flash Internal Filaments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="83"/>
        <source>Filament 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="90"/>
        <source>Filament 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="97"/>
        <source>Filament 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="101"/>
        <source>Open Firmware File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="102"/>
        <source>Update files (*.hex);;All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="121"/>
        <source>Invalid hex file selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="150"/>
        <source>The firmware file history in &apos;%1&apos; could not be read; it is left as it is and this session&apos;s files are not kept.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogXport</name>
    <message>
        <location filename="../xport/dialogxport.ui" line="17"/>
        <source>Searching XPORTs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="23"/>
        <source>Scanning for Lantronix XPORTs in local network:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="43"/>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="48"/>
        <source>MAC Address</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FlasherProcess</name>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="47"/>
        <source>The flasher tool &apos;%1&apos; was not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="88"/>
        <source>The flasher tool &apos;%1&apos; crashed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="90"/>
        <source>The flasher tool &apos;%1&apos; finished successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="92"/>
        <source>The flasher tool &apos;%1&apos; failed with exit code %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="101"/>
        <source>The flasher tool &apos;%1&apos; could not be started: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GpibPortComboBox</name>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="34"/>
        <source>%1	%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.ui" line="14"/>
        <source>ovra Terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="46"/>
        <source>Serial (RS-232/USB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="67"/>
        <source>Serial Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="107"/>
        <source>GPIB (IEEE488.2) / VISA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="128"/>
        <source>Device Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="146"/>
        <source>Ethernet (TCP/IP)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="167"/>
        <source>IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="181"/>
        <source>TCP Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="201"/>
        <source>Scan...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="212"/>
        <source>Interactive Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="239"/>
        <source>Command:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="264"/>
        <source>Query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="274"/>
        <source>Script</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="295"/>
        <source>Script File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="344"/>
        <location filename="../app/mainwindow.cpp" line="153"/>
        <location filename="../app/mainwindow.cpp" line="337"/>
        <location filename="../app/mainwindow.cpp" line="385"/>
        <source>Run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="351"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="378"/>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="392"/>
        <source>&amp;Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="403"/>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="415"/>
        <source>&amp;Firmware Update...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="420"/>
        <source>Factory Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="423"/>
        <source>Ctrl+F</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="431"/>
        <source>&amp;Scan for XPORTs...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="436"/>
        <source>&amp;Clear Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="439"/>
        <source>Ctrl+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="444"/>
        <source>Query &amp;Error Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="447"/>
        <source>Ctrl+Shift+E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="452"/>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="463"/>
        <source>&amp;Add Command to Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="471"/>
        <source>Add &amp;Time to Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="479"/>
        <source>Show Line Endings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="487"/>
        <source>&amp;Debug Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="495"/>
        <source>&amp;Fast Serial Communication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="503"/>
        <source>&amp;Serial Communication without Echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="506"/>
        <source>Check this to communicate with a device that has serial echo disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="511"/>
        <source>&amp;About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="516"/>
        <source>About &amp;Qt...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="83"/>
        <source>ovra Terminal %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="114"/>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="156"/>
        <source>Stopping script before quitting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="215"/>
        <source>Connecting to host...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="220"/>
        <source>Can not open port &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="221"/>
        <source>Maybe the port is already opened by another program?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="222"/>
        <source>Also check the serial ports access permissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="233"/>
        <source>Sending command...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="250"/>
        <source>Command &apos;%1&apos; sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="265"/>
        <source>%1 Bytes received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="311"/>
        <source>Select a serial port to enable firmware update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="313"/>
        <source>Select a serial port to enable factory settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="323"/>
        <source>Open Script File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="325"/>
        <source>Script files (*.txt);;All files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="339"/>
        <source>Stopping script...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="348"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="358"/>
        <source>A script is already running; stop it before starting another.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="384"/>
        <source>Script finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="479"/>
        <source>%1 DEBUG: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="486"/>
        <source>%1 ERROR: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="559"/>
        <source>... (%1 more characters not shown)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="595"/>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="596"/>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="598"/>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="607"/>
        <source>About %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="608"/>
        <source>&lt;h3&gt;%1 %2&lt;/h3&gt;&lt;p&gt;A terminal for high-voltage power supplies and instruments that speak their command language.&lt;/p&gt;&lt;p&gt;Revision %3&lt;/p&gt;&lt;p&gt;Copyright %4 ovra Quellmark GmbH&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%5&quot;&gt;%5&lt;/a&gt;&lt;br&gt;Support: &lt;a href=&quot;mailto:%6&quot;&gt;%6&lt;/a&gt;&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OvraGpibPort</name>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="80"/>
        <source>Cannot resolve: %1 in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="134"/>
        <source>Error: Cannot load library %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="271"/>
        <source>Error: Invalid GPIB address %1 scanned</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OvraSerialPort</name>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="63"/>
        <source>Writing next char: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="77"/>
        <location filename="../ports/ovraserialport.cpp" line="107"/>
        <source>Received chars: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="90"/>
        <source>Received wrong echo: Expected %1, was %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="92"/>
        <source>Received echo: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="153"/>
        <source>Communication error.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OvraTcpPort</name>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="93"/>
        <source>Communication error.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScriptFile</name>
    <message>
        <location filename="../script/scriptfile.cpp" line="15"/>
        <source>Error opening file &apos;%1&apos;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptfile.cpp" line="25"/>
        <source>No commands given (file &apos;%1&apos; is empty).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScriptThread</name>
    <message>
        <location filename="../script/scriptthread.cpp" line="166"/>
        <source>Script started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="198"/>
        <source>Script finished with %1 errors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="200"/>
        <source>Script finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="239"/>
        <source>Sleeping for %1 ms...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="245"/>
        <source>Enabling relaxed mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="265"/>
        <source>Error in pattern &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="271"/>
        <source>&apos;%1&apos; does not match pattern &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SerialPortComboBox</name>
    <message>
        <location filename="../ports/serialportcombobox.cpp" line="67"/>
        <source>No serial port selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../ports/serialportcombobox.cpp" line="71"/>
        <source>%1 %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
