<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AnswerExplanation</name>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="35"/>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="36"/>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="49"/>
        <source>No answer: nothing came back.</source>
        <translation>Keine Antwort: es kam nichts zurück.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="53"/>
        <source>%1, the answer did not end: &apos;%2&apos;.</source>
        <translation>%1, die Antwort endete nicht: &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="58"/>
        <source>%1, their line end came only after the wait: &apos;%2&apos;.</source>
        <translation>%1, ihr Zeilenende kam erst nach Ablauf der Wartezeit: &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="72"/>
        <source>%1 without a line end: &apos;%2&apos;.</source>
        <translation>%1 ohne Zeilenende: &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="74"/>
        <source>%1, more after the line end: &apos;%2&apos;.</source>
        <translation>%1, weitere nach dem Zeilenende: &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="76"/>
        <source>%1 without a line end: &apos;%2&apos;. The instrument may end its answers with CR only.</source>
        <translation>%1 ohne Zeilenende: &apos;%2&apos;. Das Gerät beendet seine Antworten womöglich nur mit CR.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="82"/>
        <source>%1 with a line end of LF alone: &apos;%2&apos;. The instrument may end its answers with LF only.</source>
        <translation>%1 mit LF allein als Zeilenende: &apos;%2&apos;. Das Gerät beendet seine Antworten womöglich nur mit LF.</translation>
    </message>
    <message>
        <location filename="../ports/answerexplanation.cpp" line="87"/>
        <source>%1 with a line end of CR LF: &apos;%2&apos;. The instrument may end its answers with CR LF.</source>
        <translation>%1 mit CR LF als Zeilenende: &apos;%2&apos;. Das Gerät beendet seine Antworten womöglich mit CR LF.</translation>
    </message>
</context>
<context>
    <name>CommandCycle</name>
    <message>
        <location filename="../app/commandcycle.cpp" line="51"/>
        <source>No link is chosen.</source>
        <translation>Keine Verbindung gewählt.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="63"/>
        <source>Can not open port &apos;%1&apos;.</source>
        <translation>Serielle Schnittstelle &apos;%1&apos; kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="64"/>
        <source>Maybe the port is already opened by another program?</source>
        <translation>Ist die serielle Schnittstelle bereits von einem anderen Programm geöffnet?</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="65"/>
        <source>Also check the serial ports access permissions.</source>
        <translation>Prüfen Sie auch die Zugriffsrechte der seriellen Schnittstellen.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="128"/>
        <source>The link was lost.</source>
        <translation>Die Verbindung ging verloren.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="131"/>
        <source>Received before the link was lost: %1</source>
        <translation>Vor dem Verbindungsverlust empfangen: %1</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="144"/>
        <source>Received: %1</source>
        <translation>Empfangen: %1</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="145"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="154"/>
        <source>Command &apos;%1&apos; sent.</source>
        <translation>Befehl &apos;%1&apos; gesendet.</translation>
    </message>
    <message>
        <location filename="../app/commandcycle.cpp" line="159"/>
        <source>Incomplete answer (no line end within %1 ms): %2</source>
        <translation>Unvollständige Antwort (kein Zeilenende innerhalb von %1 ms): %2</translation>
    </message>
</context>
<context>
    <name>CsvWriter</name>
    <message>
        <location filename="../plot/csvwriter.cpp" line="54"/>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>DeviceAccess</name>
    <message>
        <location filename="../ports/deviceaccess.cpp" line="42"/>
        <source>Your user may not open %1 and no group gives access to it: ask the administrator for a udev rule that does.</source>
        <translation>Ihr Benutzer darf %1 nicht öffnen, und keine Gruppe gibt Zugriff darauf: Bitten Sie den Administrator um eine udev-Regel, die ihn gibt.</translation>
    </message>
    <message>
        <location filename="../ports/deviceaccess.cpp" line="48"/>
        <source>Your user is in the group &apos;%1&apos; that may open %2, but this session began before it joined: log out and in again.</source>
        <translation>Ihr Benutzer ist in der Gruppe &apos;%1&apos;, die %2 öffnen darf, aber diese Sitzung begann vor dem Beitritt: Melden Sie sich ab und wieder an.</translation>
    </message>
    <message>
        <location filename="../ports/deviceaccess.cpp" line="51"/>
        <source>Your user may not open %1: add it to the group &apos;%2&apos; that may (sudo adduser $USER %2), then log out and in again.</source>
        <translation>Ihr Benutzer darf %1 nicht öffnen: Fügen Sie ihn der Gruppe &apos;%2&apos; hinzu, die es darf (sudo adduser $USER %2), und melden Sie sich dann ab und wieder an.</translation>
    </message>
</context>
<context>
    <name>DialogDiscovery</name>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="18"/>
        <source>Find Instruments</source>
        <translation>Geräte suchen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="24"/>
        <source>Instruments in the local network (XPORT modules, VXI-11 instruments, mDNS services):</source>
        <translation>Geräte im lokalen Netz (XPORT-Module, VXI-11-Geräte, mDNS-Dienste):</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="50"/>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="55"/>
        <source>Resource</source>
        <translation>Ressource</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="60"/>
        <source>Identity</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="65"/>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.ui" line="75"/>
        <location filename="../dialogs/dialogdiscovery.cpp" line="119"/>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.cpp" line="102"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.cpp" line="103"/>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogdiscovery.cpp" line="120"/>
        <source>Search stopped.</source>
        <translation>Suche angehalten.</translation>
    </message>
</context>
<context>
    <name>DialogFactory</name>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="15"/>
        <source>Factory Settings</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="21"/>
        <source>ARC Management Parameter</source>
        <translation>Parameter Lichtbogenmanagement</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="27"/>
        <source>ARC Management Enabled</source>
        <translation>Lichtbogenmanagement aktiv</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="47"/>
        <source>ARC Mode:</source>
        <translation>Lichtbogenmodus:</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="58"/>
        <source>Imax (0)</source>
        <translation>Imax (0)</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="63"/>
        <source>du/dt (1)</source>
        <translation>du/dt (1)</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="71"/>
        <source>ARC Number:</source>
        <translation>Anzahl Lichtbögen:</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="84"/>
        <source>ARC Time (s):</source>
        <translation>Lichtbogenzeit (s):</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="97"/>
        <source>ARC Wait Time (s):</source>
        <translation>Lichtbogen-Wartezeit (s):</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="110"/>
        <source>ARC Ramp (V/s):</source>
        <translation>Lichtbogen-Rampe (V/s):</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="123"/>
        <source>Set ARC Parameter</source>
        <translation>Lichtbogenparameter setzen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="138"/>
        <source>Special</source>
        <translation>Sonderfunktionen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="144"/>
        <source>Iset adjustable</source>
        <translation>Iset einstellbar</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="151"/>
        <source>Set Special</source>
        <translation>Sonderfunktionen setzen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="164"/>
        <source>Date/Time (UTC)</source>
        <translation>Datum/Uhrzeit (UTC)</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="170"/>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="180"/>
        <source>17-09-12</source>
        <translation>17-09-12</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="187"/>
        <source>Time:</source>
        <translation>Uhrzeit:</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="197"/>
        <source>15:05:15</source>
        <translation>15:05:15</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfactory.ui" line="204"/>
        <source>Set Date/Time</source>
        <translation>Datum/Uhrzeit setzen</translation>
    </message>
</context>
<context>
    <name>DialogFirmwareUpdate</name>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="15"/>
        <source>Firmware Update</source>
        <translation>Firmware-Aktualisierung</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="21"/>
        <source>Select a firmware update file (HEX file) for flashing via the selected serial port.</source>
        <translation>Wählen Sie die Firmware-Datei (HEX-Datei), die über die gewählte serielle Schnittstelle geflasht wird.</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="49"/>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="65"/>
        <source>Check this box if the last flashing failed</source>
        <translation>Ankreuzen, wenn das letzte Flashen fehlgeschlagen ist</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="72"/>
        <source>Flash Internal Filaments</source>
        <translation>Interne Filamente flashen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="84"/>
        <source>Filament 1</source>
        <translation>Filament 1</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="91"/>
        <source>Filament 2</source>
        <translation>Filament 2</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.ui" line="98"/>
        <source>Filament 3</source>
        <translation>Filament 3</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="122"/>
        <source>Open Firmware File</source>
        <translation>Firmware-Datei öffnen</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="123"/>
        <source>Update files (*.hex);;All files (*.*)</source>
        <translation>Firmware-Dateien (*.hex);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="142"/>
        <source>Invalid hex file selected.</source>
        <translation>Ungültige HEX-Datei gewählt.</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="185"/>
        <source>The firmware file history &apos;%1&apos; could not be read; it was moved to &apos;%2&apos; and a new history is kept.</source>
        <translation>Der Verlauf der Firmware-Dateien &apos;%1&apos; ist nicht lesbar; er wurde nach &apos;%2&apos; verschoben, ein neuer Verlauf wird angelegt.</translation>
    </message>
    <message>
        <location filename="../dialogs/dialogfirmwareupdate.cpp" line="189"/>
        <source>The firmware file history &apos;%1&apos; could not be read nor moved aside; this session&apos;s files are not kept.</source>
        <translation>Der Verlauf der Firmware-Dateien &apos;%1&apos; ist weder lesbar noch verschiebbar; die Dateien dieser Sitzung werden nicht gespeichert.</translation>
    </message>
</context>
<context>
    <name>DialogXport</name>
    <message>
        <location filename="../xport/dialogxport.ui" line="18"/>
        <source>Searching XPORTs</source>
        <translation>XPORTs suchen</translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="24"/>
        <source>Scanning for Lantronix XPORTs in local network:</source>
        <translation>Suche nach Lantronix-XPORTs im lokalen Netzwerk:</translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="44"/>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <location filename="../xport/dialogxport.ui" line="49"/>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
</context>
<context>
    <name>FlasherProcess</name>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="48"/>
        <source>The flasher tool &apos;%1&apos; was not found.</source>
        <translation>Das Flash-Programm &apos;%1&apos; wurde nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="89"/>
        <source>The flasher tool &apos;%1&apos; crashed.</source>
        <translation>Das Flash-Programm &apos;%1&apos; ist abgestürzt.</translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="91"/>
        <source>The flasher tool &apos;%1&apos; finished successfully.</source>
        <translation>Das Flash-Programm &apos;%1&apos; wurde erfolgreich beendet.</translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="93"/>
        <source>The flasher tool &apos;%1&apos; failed with exit code %2.</source>
        <translation>Das Flash-Programm &apos;%1&apos; ist mit Exit-Code %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <location filename="../dialogs/flasherprocess.cpp" line="102"/>
        <source>The flasher tool &apos;%1&apos; could not be started: %2</source>
        <translation>Das Flash-Programm &apos;%1&apos; konnte nicht gestartet werden: %2</translation>
    </message>
</context>
<context>
    <name>GpibPortComboBox</name>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="70"/>
        <location filename="../ports/gpibportcombobox.cpp" line="92"/>
        <source>Scanning the GPIB bus...</source>
        <translation>GPIB-Bus wird durchsucht...</translation>
    </message>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="95"/>
        <source>Scanning the VISA resources...</source>
        <translation>VISA-Ressourcen werden durchsucht...</translation>
    </message>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="98"/>
        <source>Asking the USB instruments...</source>
        <translation>Die USB-Geräte werden abgefragt...</translation>
    </message>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="125"/>
        <source>%1	%2</source>
        <translation>%1	%2</translation>
    </message>
    <message>
        <location filename="../ports/gpibportcombobox.cpp" line="145"/>
        <source>Not scanned: the bus is in use by a script or a command.</source>
        <translation>Nicht durchsucht: Der Bus ist durch ein Skript oder einen Befehl belegt.</translation>
    </message>
</context>
<context>
    <name>LogFileWriter</name>
    <message>
        <location filename="../log/logfilewriter.cpp" line="104"/>
        <source>the file was removed or replaced</source>
        <translation>die Datei wurde entfernt oder ersetzt</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <location filename="../app/logview.cpp" line="117"/>
        <source>%1 DEBUG: %2</source>
        <translation>%1 DEBUG: %2</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="126"/>
        <source>%1 ERROR: %2</source>
        <translation>%1 FEHLER: %2</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="154"/>
        <source>Log file &apos;%1&apos; could not be opened: %2.</source>
        <translation>Protokolldatei &apos;%1&apos; konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="159"/>
        <source>Logging to file &apos;%1&apos;.</source>
        <translation>Protokollierung in Datei &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="168"/>
        <source>Logging to file &apos;%1&apos; stopped.</source>
        <translation>Protokollierung in Datei &apos;%1&apos; beendet.</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="175"/>
        <source>Log file &apos;%1&apos; could not be written: %2. Logging to the file stopped.</source>
        <translation>Protokolldatei &apos;%1&apos; konnte nicht geschrieben werden: %2. Protokollierung in die Datei beendet.</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp" line="215"/>
        <source>... (%1 more characters not shown)</source>
        <translation>... (weitere %1 Zeichen nicht angezeigt)</translation>
    </message>
</context>
<context>
    <name>LoopHeader</name>
    <message>
        <location filename="../script/scriptprogram.cpp" line="88"/>
        <location filename="../script/scriptprogram.cpp" line="107"/>
        <source>&apos;%1&apos; is no loop header: write %2</source>
        <translation>&apos;%1&apos; ist kein Schleifenkopf: Schreiben Sie %2</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="99"/>
        <source>&apos;%1&apos; is more passes than a loop can count</source>
        <translation>&apos;%1&apos; sind mehr Durchläufe, als eine Schleife zählen kann</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="120"/>
        <location filename="../script/scriptprogram.cpp" line="146"/>
        <source>&apos;%1&apos; in &apos;%2&apos; is no number</source>
        <translation>&apos;%1&apos; in &apos;%2&apos; ist keine Zahl</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="159"/>
        <source>the numbers of &apos;%1&apos; are too large or too finely written for a sweep</source>
        <translation>die Zahlen von &apos;%1&apos; sind für einen Sweep zu groß oder zu fein geschrieben</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="165"/>
        <source>&apos;%1&apos; has a step of 0</source>
        <translation>&apos;%1&apos; hat die Schrittweite 0</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="170"/>
        <source>&apos;%1&apos; steps away from its end: a descending sweep has a negative step</source>
        <translation>&apos;%1&apos; entfernt sich schrittweise von seinem Ende: ein fallender Sweep hat eine negative Schrittweite</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.ui" line="15"/>
        <source>ovra Terminal</source>
        <translation>ovra Terminal</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="47"/>
        <source>Serial (RS-232/USB)</source>
        <translation>Seriell (RS-232/USB)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="68"/>
        <source>Serial Port:</source>
        <translation>Serielle Schnittstelle:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="108"/>
        <source>GPIB (IEEE488.2) / VISA</source>
        <translation>GPIB (IEEE488.2) / VISA</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="129"/>
        <source>Device Address:</source>
        <translation>Geräteadresse:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="146"/>
        <source>Send every resource name to the installed vendor VISA library, also raw sockets and GPIB board 0, which the built-in links serve otherwise</source>
        <translation>Jeden Ressourcennamen an die installierte VISA-Bibliothek des Herstellers senden, auch Raw-Sockets und GPIB-Board 0, die sonst die eingebauten Verbindungen bedienen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="149"/>
        <source>Use the installed VISA library for all resources</source>
        <translation>Die installierte VISA-Bibliothek für alle Ressourcen verwenden</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="156"/>
        <source>Find instruments on the local network</source>
        <translation>Geräte im lokalen Netz suchen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="159"/>
        <source>Find...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="167"/>
        <source>Ethernet (TCP/IP)</source>
        <translation>Ethernet (TCP/IP)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="188"/>
        <source>IP Address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="202"/>
        <source>TCP Port:</source>
        <translation>TCP-Port:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="222"/>
        <source>Line end:</source>
        <translation>Zeilenende:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="232"/>
        <source>CR LF for XPORT modules; LF for instruments on a raw SCPI socket (port 5025)</source>
        <translation>CR LF für XPORT-Module; LF für Geräte an einem SCPI-Raw-Socket (Port 5025)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="236"/>
        <source>CR LF</source>
        <translation>CR LF</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="241"/>
        <source>LF</source>
        <translation>LF</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="249"/>
        <source>Scan...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="260"/>
        <source>Interactive Command</source>
        <translation>Interaktiver Befehl</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="287"/>
        <source>Command:</source>
        <translation>Befehl:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="312"/>
        <source>Query</source>
        <translation>Abfragen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="322"/>
        <source>Script</source>
        <translation>Skript</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="343"/>
        <source>Script File:</source>
        <translation>Skriptdatei:</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="392"/>
        <location filename="../app/mainwindow.cpp" line="520"/>
        <source>Run</source>
        <translation>Starten</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="399"/>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="426"/>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="444"/>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="455"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="462"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="474"/>
        <source>&amp;Plot...</source>
        <translation>&amp;Diagramm...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="477"/>
        <source>Plot the numbers in the answers to chosen commands against time</source>
        <translation>Zahlenwerte aus den Antworten gewählter Befehle über der Zeit darstellen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="482"/>
        <source>&amp;Firmware Update...</source>
        <translation>&amp;Firmware-Aktualisierung...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="487"/>
        <source>Factory Settings...</source>
        <translation>Werkseinstellungen...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="490"/>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="498"/>
        <source>&amp;Scan for XPORTs...</source>
        <translation>XPORTs &amp;suchen...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="503"/>
        <source>&amp;Find Instruments...</source>
        <translation>&amp;Geräte suchen...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="506"/>
        <source>Lists the XPORT modules, VXI-11 instruments and mDNS services on the local network</source>
        <translation>Listet die XPORT-Module, VXI-11-Geräte und mDNS-Dienste im lokalen Netz auf</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="511"/>
        <source>&amp;Clear Log</source>
        <translation>Protokoll &amp;leeren</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="514"/>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="519"/>
        <source>Query &amp;Error Code</source>
        <translation>Fehler&amp;code abfragen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="522"/>
        <source>Ctrl+Shift+E</source>
        <translation>Ctrl+Shift+E</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="530"/>
        <source>Log to File...</source>
        <translation>In Datei protokollieren...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="533"/>
        <source>Write every log entry, whole and with its date and time, to a file</source>
        <translation>Jeden Protokolleintrag vollständig mit Datum und Uhrzeit in eine Datei schreiben</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="538"/>
        <source>Save Log...</source>
        <translation>Protokoll speichern...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="541"/>
        <source>Save the entries the log shows now to a text file</source>
        <translation>Die jetzt angezeigten Protokolleinträge in einer Textdatei speichern</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="546"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="557"/>
        <source>&amp;Add Command to Log</source>
        <translation>&amp;Befehle protokollieren</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="565"/>
        <source>Add &amp;Time to Log</source>
        <translation>&amp;Uhrzeit protokollieren</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="573"/>
        <source>Show Line Endings</source>
        <translation>Zeilenenden anzeigen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="581"/>
        <source>&amp;Debug Mode</source>
        <translation>&amp;Debug-Modus</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="589"/>
        <source>&amp;Fast Serial Communication</source>
        <translation>&amp;Schnelle serielle Kommunikation</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="597"/>
        <source>&amp;Serial Communication without Echo</source>
        <translation>Serielle Kommunikation &amp;ohne Echo</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="600"/>
        <source>Check this to communicate with a device that has serial echo disabled</source>
        <translation>Für Geräte mit abgeschaltetem seriellem Echo einschalten</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="605"/>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.ui" line="610"/>
        <source>About &amp;Qt...</source>
        <translation>Über &amp;Qt...</translation>
    </message>
    <message>
        <location filename="../app/aboutbox.cpp" line="23"/>
        <source>ovra Terminal %2</source>
        <translation>ovra Terminal %2</translation>
    </message>
    <message>
        <location filename="../app/aboutbox.cpp" line="30"/>
        <source>&lt;h3&gt;%1 %2&lt;/h3&gt;&lt;p&gt;A terminal for high-voltage power supplies and instruments that speak their command language.&lt;/p&gt;&lt;p&gt;Revision %3&lt;/p&gt;&lt;p&gt;Copyright %4 ovra Quellmark GmbH&lt;/p&gt;&lt;p&gt;Licensed under the &lt;a href=&quot;%7&quot;&gt;GNU General Public License&lt;/a&gt;, version 3 or later. This program comes with absolutely no warranty.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%5&quot;&gt;%5&lt;/a&gt;&lt;br&gt;Support: &lt;a href=&quot;mailto:%6&quot;&gt;%6&lt;/a&gt;&lt;/p&gt;</source>
        <translation>&lt;h3&gt;%1 %2&lt;/h3&gt;&lt;p&gt;Ein Terminal für Hochspannungsnetzgeräte und Geräte, die ihre Befehlssprache sprechen.&lt;/p&gt;&lt;p&gt;Revision %3&lt;/p&gt;&lt;p&gt;Copyright %4 ovra Quellmark GmbH&lt;/p&gt;&lt;p&gt;Lizenziert unter der &lt;a href=&quot;%7&quot;&gt;GNU General Public License&lt;/a&gt;, Version 3 oder neuer. Für dieses Programm besteht keinerlei Gewährleistung.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%5&quot;&gt;%5&lt;/a&gt;&lt;br&gt;Support: &lt;a href=&quot;mailto:%6&quot;&gt;%6&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="118"/>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="131"/>
        <source>Waiting for the firmware update to end before quitting...</source>
        <translation>Warte vor dem Beenden auf das Ende der Firmware-Aktualisierung...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="226"/>
        <source>Stopping script before quitting...</source>
        <translation>Skript wird vor dem Beenden gestoppt...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="97"/>
        <source>Sending command...</source>
        <translation>Befehl wird gesendet...</translation>
    </message>
    <message>
        <location filename="../app/flashquitguard.cpp" line="57"/>
        <source>No: the program quits when the update has ended; Quit asks again.</source>
        <translation>Nein: Das Programm wird beendet, sobald die Aktualisierung abgeschlossen ist; Beenden fragt erneut.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="372"/>
        <source>%1 Bytes received</source>
        <translation>%1 Byte empfangen</translation>
    </message>
    <message>
        <location filename="../app/windowcontrols.cpp" line="14"/>
        <source>The firmware update is using serial port %1.</source>
        <translation>Die Firmware-Aktualisierung belegt die serielle Schnittstelle %1.</translation>
    </message>
    <message>
        <location filename="../app/windowcontrols.cpp" line="23"/>
        <source>Select a serial port to enable firmware update.</source>
        <translation>Für die Firmware-Aktualisierung eine serielle Schnittstelle wählen.</translation>
    </message>
    <message>
        <location filename="../app/windowcontrols.cpp" line="26"/>
        <source>Select a serial port to enable factory settings.</source>
        <translation>Für die Werkseinstellungen eine serielle Schnittstelle wählen.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="431"/>
        <source>Open Script File</source>
        <translation>Skriptdatei öffnen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="433"/>
        <source>Script files (*.txt);;All files (*.*)</source>
        <translation>Skriptdateien (*.txt);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="443"/>
        <source>Script file &apos;%1&apos; not found.</source>
        <translation>Skriptdatei &apos;%1&apos; nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="449"/>
        <source>No program could be started to edit &apos;%1&apos;.</source>
        <translation>Es konnte kein Programm zum Bearbeiten von &apos;%1&apos; gestartet werden.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="473"/>
        <source>Stopping...</source>
        <translation>Wird gestoppt...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="475"/>
        <source>Stopping script...</source>
        <translation>Skript wird gestoppt...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="482"/>
        <source>Running the exit list before quitting...</source>
        <translation>Vor dem Beenden wird der EXIT-Abschnitt ausgeführt...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="483"/>
        <source>Stopping script: running the exit list...</source>
        <translation>Skript wird gestoppt: EXIT-Abschnitt wird ausgeführt...</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="500"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="528"/>
        <source>The script&apos;s link did not stand: its exit list could not reach the instrument.</source>
        <translation>Die Verbindung des Skripts kam nicht zustande: Der EXIT-Abschnitt konnte das Gerät nicht erreichen.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="625"/>
        <source>Serial port %1 is in use by a command or a script; the firmware update was not started.</source>
        <translation>Die serielle Schnittstelle %1 ist durch einen Befehl oder ein Skript belegt; die Firmware-Aktualisierung wurde nicht gestartet.</translation>
    </message>
    <message>
        <location filename="../app/filelogstate.cpp" line="25"/>
        <source>Logging to &apos;%1&apos;</source>
        <translation>Protokoll in &apos;%1&apos;</translation>
    </message>
    <message>
        <location filename="../app/filelogstate.cpp" line="38"/>
        <source>Not logging: &apos;%1&apos; could not be written (%2)</source>
        <translation>Kein Protokoll: &apos;%1&apos; konnte nicht geschrieben werden (%2)</translation>
    </message>
    <message>
        <location filename="../app/filelogstate.cpp" line="40"/>
        <source>Log file &apos;%1&apos; could not be written: %2. Use File &gt; Log to File... to log again.</source>
        <translation>Protokolldatei &apos;%1&apos; konnte nicht geschrieben werden: %2. Mit Datei &gt; In Datei protokollieren... wieder protokollieren.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="689"/>
        <source>Log to File</source>
        <translation>In Datei protokollieren</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="691"/>
        <source>Log files (*.log);;All files (*)</source>
        <translation>Protokolldateien (*.log);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="703"/>
        <source>Save Log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="704"/>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="709"/>
        <source>Log saved to &apos;%1&apos;.</source>
        <translation>Protokoll in &apos;%1&apos; gespeichert.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="711"/>
        <source>The log could not be saved to &apos;%1&apos;: %2.</source>
        <translation>Das Protokoll konnte nicht in &apos;%1&apos; gespeichert werden: %2.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="492"/>
        <source>A script is already running; stop it before starting another.</source>
        <translation>Es läuft bereits ein Skript; stoppen Sie es, bevor Sie ein weiteres starten.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="93"/>
        <location filename="../app/mainwindow.cpp" line="370"/>
        <source>Late or unsolicited answer: %1</source>
        <translation>Verspätete oder unangeforderte Antwort: %1</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="230"/>
        <source>Quitting without the rest of the exit list...</source>
        <translation>Beenden ohne den Rest des EXIT-Abschnitts...</translation>
    </message>
    <message>
        <location filename="../app/flashquitguard.cpp" line="51"/>
        <source>Firmware Update in Progress</source>
        <translation>Firmware-Aktualisierung läuft</translation>
    </message>
    <message>
        <location filename="../app/flashquitguard.cpp" line="52"/>
        <source>The firmware update is still running. Quitting now may leave the instrument unusable.

Quit anyway?</source>
        <translation>Die Firmware-Aktualisierung läuft noch. Wird das Programm jetzt beendet, kann das Gerät unbrauchbar werden.

Trotzdem beenden?</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="519"/>
        <source>Script finished.</source>
        <translation>Skript beendet.</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="718"/>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="719"/>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp" line="721"/>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <location filename="../app/aboutbox.cpp" line="29"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location filename="../app/commandline.cpp" line="49"/>
        <source>&apos;%1&apos; is no VISA resource name (it has no &apos;::&apos;).</source>
        <translation>&apos;%1&apos; ist kein Name einer VISA-Ressource (er enthält kein &apos;::&apos;).</translation>
    </message>
</context>
<context>
    <name>NumericLimit</name>
    <message>
        <location filename="../script/numericlimit.cpp" line="108"/>
        <source>&apos;%1&apos; is no number it can compare with</source>
        <translation>&apos;%1&apos; ist keine Zahl, mit der sich vergleichen lässt</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="125"/>
        <source>&apos;%1&apos; has no place in a limit</source>
        <translation>&apos;%1&apos; hat in einem Grenzwert keinen Platz</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="170"/>
        <source>the limit cannot be read</source>
        <translation>der Grenzwert ist nicht lesbar</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="206"/>
        <source>a limit is written in braces, as {1 .. 2 V}</source>
        <translation>ein Grenzwert steht in geschweiften Klammern, etwa {1 .. 2 V}</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="223"/>
        <source>&apos;#&apos; is followed by the value&apos;s place in the answer, from 1</source>
        <translation>auf &apos;#&apos; folgt die Stelle des Werts in der Antwort, ab 1</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="241"/>
        <source>a number is missing at the end</source>
        <translation>am Ende fehlt eine Zahl</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="242"/>
        <source>a number is missing before &apos;%1&apos;</source>
        <translation>vor &apos;%1&apos; fehlt eine Zahl</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="290"/>
        <source>a comparison is missing: write LOW .. HIGH, NOMINAL +- TOLERANCE or &lt;=, &lt;, &gt;=, &gt;, = before a number</source>
        <translation>ein Vergleich fehlt: Schreiben Sie LOW .. HIGH, NOMINAL +- TOLERANCE oder &lt;=, &lt;, &gt;=, &gt;, = vor eine Zahl</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="292"/>
        <source>&apos;%1&apos; is no comparison: write LOW .. HIGH, NOMINAL +- TOLERANCE or &lt;=, &lt;, &gt;=, &gt;, = before a number</source>
        <translation>&apos;%1&apos; ist kein Vergleich: Schreiben Sie LOW .. HIGH, NOMINAL +- TOLERANCE oder &lt;=, &lt;, &gt;=, &gt;, = vor eine Zahl</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="298"/>
        <source>&apos;%1&apos; is more than a limit holds</source>
        <translation>&apos;%1&apos; ist mehr, als ein Grenzwert enthalten kann</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="322"/>
        <source>&apos;%1&apos; and &apos;%2&apos; are units of different kinds</source>
        <translation>&apos;%1&apos; und &apos;%2&apos; sind Einheiten verschiedener Art</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="329"/>
        <source>the low limit is above the high limit</source>
        <translation>der untere Grenzwert liegt über dem oberen</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="333"/>
        <source>a tolerance is not negative</source>
        <translation>eine Toleranz kann nicht negativ sein</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="390"/>
        <source>no number in the answer</source>
        <translation>keine Zahl in der Antwort</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="391"/>
        <source>no number at place %1 of the answer</source>
        <translation>keine Zahl an Stelle %1 der Antwort</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="396"/>
        <source>&apos;%1&apos; is no reading: not a number</source>
        <translation>&apos;%1&apos; ist kein Messwert: keine Zahl</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="398"/>
        <source>&apos;%1&apos; is no reading: overflow</source>
        <translation>&apos;%1&apos; ist kein Messwert: Überlauf</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="400"/>
        <source>&apos;%1&apos; is no reading: negative overflow</source>
        <translation>&apos;%1&apos; ist kein Messwert: negativer Überlauf</translation>
    </message>
    <message>
        <location filename="../script/numericlimit.cpp" line="419"/>
        <source>the reading is in %1, the limit in %2</source>
        <translation>der Messwert ist in %1, der Grenzwert in %2</translation>
    </message>
</context>
<context>
    <name>OvraGpibPort</name>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="139"/>
        <source>&apos;%1&apos; is not a GPIB primary address.</source>
        <translation>&apos;%1&apos; ist keine GPIB-Primäradresse.</translation>
    </message>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="146"/>
        <source>The GPIB library refused the device at address %1.</source>
        <translation>Die GPIB-Bibliothek hat das Gerät an Adresse %1 abgewiesen.</translation>
    </message>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="211"/>
        <source>No instrument listens at GPIB address %1.</source>
        <translation>An GPIB-Adresse %1 antwortet kein Gerät.</translation>
    </message>
    <message>
        <location filename="../ports/ovragpibport.cpp" line="241"/>
        <source>Error: Invalid GPIB address %1 scanned</source>
        <translation>Fehler: Ungültige GPIB-Adresse %1 bei der Suche</translation>
    </message>
</context>
<context>
    <name>OvraLibraryLoader</name>
    <message>
        <location filename="../ports/ovralibraryloader.cpp" line="102"/>
        <source>Cannot resolve: %1 in %2</source>
        <translation>Nicht auflösbar: %1 in %2</translation>
    </message>
    <message>
        <location filename="../ports/ovralibraryloader.cpp" line="124"/>
        <source>Error: Cannot load library %1.</source>
        <translation>Fehler: Bibliothek %1 kann nicht geladen werden.</translation>
    </message>
</context>
<context>
    <name>OvraSerialPort</name>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="83"/>
        <source>No serial port is selected.</source>
        <translation>Keine serielle Schnittstelle gewählt.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="85"/>
        <source>Serial port &apos;%1&apos; does not exist.</source>
        <translation>Serielle Schnittstelle &apos;%1&apos; existiert nicht.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="87"/>
        <source>Serial port &apos;%1&apos; is busy or not accessible: %2</source>
        <translation>Serielle Schnittstelle &apos;%1&apos; ist belegt oder nicht zugänglich: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="90"/>
        <source>Serial port &apos;%1&apos; cannot be opened: %2</source>
        <translation>Serielle Schnittstelle &apos;%1&apos; kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="130"/>
        <source>Writing next char: %1.</source>
        <translation>Schreibe nächstes Zeichen: %1.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="154"/>
        <location filename="../ports/ovraserialport.cpp" line="176"/>
        <location filename="../ports/ovraserialport.cpp" line="292"/>
        <source>Received chars: %1.</source>
        <translation>Empfangene Zeichen: %1.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="217"/>
        <source>Received wrong echo: Expected %1, was %2.</source>
        <translation>Falsches Echo empfangen: Erwartet %1, erhalten %2.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="219"/>
        <source>Received echo: %1.</source>
        <translation>Echo empfangen: %1.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="231"/>
        <source>Received chars that are no echo: %1.</source>
        <translation>Empfangene Zeichen, die kein Echo sind: %1.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="269"/>
        <source>The echo was broken by %1 the instrument sent of its own (a line nobody asked for, or a late answer): &apos;%2&apos;. Whether it read the command as sent cannot be told.</source>
        <translation>Das Echo wurde unterbrochen: Das Gerät hat von sich aus %1 gesendet (eine unangeforderte Zeile oder eine verspätete Antwort): &apos;%2&apos;. Ob es den Befehl wie gesendet gelesen hat, lässt sich nicht sagen.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="273"/>
        <source>The rest of the echo did not come.</source>
        <translation>Der Rest des Echos kam nicht.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="404"/>
        <source>No echo from the instrument: is its echo switched off? Then choose Settings &gt; Serial Communication without Echo (ovra-script: --no-echo).</source>
        <translation>Kein Echo vom Gerät: Ist sein Echo ausgeschaltet? Dann Einstellungen &gt; Serielle Kommunikation ohne Echo wählen (ovra-script: --no-echo).</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="473"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
    <message>
        <location filename="../ports/ovraserialport.cpp" line="485"/>
        <location filename="../ports/ovraserialport.cpp" line="495"/>
        <source>Serial port &apos;%1&apos; is gone.</source>
        <translation>Serielle Schnittstelle &apos;%1&apos; ist nicht mehr vorhanden.</translation>
    </message>
</context>
<context>
    <name>OvraTcpPort</name>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="115"/>
        <source>No host is given.</source>
        <translation>Kein Host angegeben.</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="171"/>
        <source>The connection to %1 was refused.</source>
        <translation>Die Verbindung zu %1 wurde abgelehnt.</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="174"/>
        <source>Host of %1 not found.</source>
        <translation>Host von %1 nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="180"/>
        <location filename="../ports/ovratcpport.cpp" line="326"/>
        <source>%1 closed the connection.</source>
        <translation>%1 hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="183"/>
        <location filename="../ports/ovratcpport.cpp" line="328"/>
        <source>No connection to %1: %2</source>
        <translation>Keine Verbindung zu %1: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="191"/>
        <source>no answer from %1 within %2 s</source>
        <translation>keine Antwort von %1 innerhalb von %2 s</translation>
    </message>
    <message>
        <location filename="../ports/ovratcpport.cpp" line="412"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
</context>
<context>
    <name>OvraUsbtmcPort</name>
    <message>
        <location filename="../ports/ovrausbtmcport.cpp" line="232"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
</context>
<context>
    <name>OvraVisaPort</name>
    <message>
        <location filename="../ports/ovravisaport.cpp" line="89"/>
        <source>No VISA library is available.</source>
        <translation>Keine VISA-Bibliothek verfügbar.</translation>
    </message>
    <message>
        <location filename="../ports/ovravisaport.cpp" line="95"/>
        <source>The VISA resource manager cannot be opened.</source>
        <translation>Der VISA-Ressourcenmanager kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../ports/ovravisaport.cpp" line="112"/>
        <source>VISA resource &apos;%1&apos; not found.</source>
        <translation>VISA-Ressource &apos;%1&apos; nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../ports/ovravisaport.cpp" line="113"/>
        <source>VISA resource &apos;%1&apos; cannot be opened (status %2).</source>
        <translation>VISA-Ressource &apos;%1&apos; kann nicht geöffnet werden (Status %2).</translation>
    </message>
    <message>
        <location filename="../ports/ovravisaport.cpp" line="278"/>
        <source>VISA resource &apos;%1&apos; is not available.</source>
        <translation>VISA-Ressource &apos;%1&apos; ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>OvraVxi11Port</name>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="102"/>
        <source>No host is given.</source>
        <translation>Kein Host angegeben.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="118"/>
        <source>no answer from %1 within %2 s</source>
        <translation>keine Antwort von %1 innerhalb von %2 s</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="153"/>
        <location filename="../ports/ovravxi11port.cpp" line="160"/>
        <location filename="../ports/ovravxi11port.cpp" line="172"/>
        <source>The portmapper at %1 sent bytes that are no RPC reply.</source>
        <translation>Der Portmapper unter %1 hat Bytes gesendet, die keine RPC-Antwort sind.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="168"/>
        <source>The portmapper at %1 did not accept the question for the VXI-11 port.</source>
        <translation>Der Portmapper unter %1 hat die Frage nach dem VXI-11-Port nicht angenommen.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="176"/>
        <source>%1 offers no VXI-11 instrument: its portmapper knows no VXI-11 core channel.</source>
        <translation>%1 bietet kein VXI-11-Gerät an: sein Portmapper kennt keinen VXI-11-Kernkanal.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="214"/>
        <location filename="../ports/ovravxi11port.cpp" line="252"/>
        <source>%1 sent bytes that are no VXI-11 reply; the link is closed.</source>
        <translation>%1 hat Bytes gesendet, die keine VXI-11-Antwort sind; die Verbindung wird geschlossen.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="241"/>
        <source>%1 did not accept the call %2 (RPC status %3).</source>
        <translation>%1 hat den Aufruf %2 nicht angenommen (RPC-Status %3).</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="293"/>
        <source>%1 did not open a link to its device &apos;%2&apos;: %3 (VXI-11 error %4).</source>
        <translation>%1 hat keine Verbindung zu seinem Gerät &apos;%2&apos; geöffnet: %3 (VXI-11-Fehler %4).</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="495"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="502"/>
        <source>%1 no longer knows the link: %2 (VXI-11 error %3).</source>
        <translation>%1 kennt die Verbindung nicht mehr: %2 (VXI-11-Fehler %3).</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="507"/>
        <source>The instrument did not give the answer: %1 (VXI-11 error %2).</source>
        <translation>Das Gerät hat die Antwort nicht geliefert: %1 (VXI-11-Fehler %2).</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="508"/>
        <source>The instrument did not take the command: %1 (VXI-11 error %2).</source>
        <translation>Das Gerät hat den Befehl nicht angenommen: %1 (VXI-11-Fehler %2).</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="519"/>
        <source>The connection to the portmapper at %1 was refused: is it a VXI-11 instrument?</source>
        <translation>Die Verbindung zum Portmapper unter %1 wurde abgelehnt: Ist es ein VXI-11-Gerät?</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="522"/>
        <source>Host of %1 not found.</source>
        <translation>Host von %1 nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="525"/>
        <source>No connection to the portmapper at %1: %2</source>
        <translation>Keine Verbindung zum Portmapper unter %1: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="533"/>
        <source>The connection to the VXI-11 core channel of %1 was refused.</source>
        <translation>Die Verbindung zum VXI-11-Kernkanal von %1 wurde abgelehnt.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="535"/>
        <source>No connection to the VXI-11 core channel of %1: %2</source>
        <translation>Keine Verbindung zum VXI-11-Kernkanal von %1: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="541"/>
        <source>%1 closed the connection.</source>
        <translation>%1 hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="543"/>
        <source>No connection to %1: %2</source>
        <translation>Keine Verbindung zu %1: %2</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="591"/>
        <source>the instrument did not understand the request</source>
        <translation>das Gerät hat die Anfrage nicht verstanden</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="593"/>
        <source>the device is not accessible (is the device name right?)</source>
        <translation>das Gerät ist nicht erreichbar (stimmt der Gerätename?)</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="595"/>
        <source>the link is not known to the instrument</source>
        <translation>das Gerät kennt die Verbindung nicht</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="597"/>
        <source>a value of the request is out of range</source>
        <translation>ein Wert der Anfrage liegt außerhalb des zulässigen Bereichs</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="599"/>
        <source>the channel is not established</source>
        <translation>der Kanal ist nicht aufgebaut</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="601"/>
        <source>the instrument does not support this operation</source>
        <translation>das Gerät unterstützt diesen Vorgang nicht</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="603"/>
        <source>the instrument is out of resources (too many links open?)</source>
        <translation>dem Gerät fehlen Ressourcen (zu viele Verbindungen offen?)</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="605"/>
        <source>the device is locked by another link</source>
        <translation>das Gerät ist von einer anderen Verbindung gesperrt</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="607"/>
        <source>this link holds no lock</source>
        <translation>diese Verbindung hält keine Sperre</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="609"/>
        <source>the instrument&apos;s I/O time-out passed</source>
        <translation>die E/A-Zeitüberschreitung des Geräts ist abgelaufen</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="611"/>
        <source>an I/O error in the instrument</source>
        <translation>ein E/A-Fehler im Gerät</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="613"/>
        <source>the address is not valid</source>
        <translation>die Adresse ist ungültig</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="615"/>
        <source>the operation was aborted</source>
        <translation>der Vorgang wurde abgebrochen</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="617"/>
        <source>the channel is already established</source>
        <translation>der Kanal ist bereits aufgebaut</translation>
    </message>
    <message>
        <location filename="../ports/ovravxi11port.cpp" line="619"/>
        <source>an error the VXI-11 standard does not name</source>
        <translation>ein Fehler, den der VXI-11-Standard nicht benennt</translation>
    </message>
</context>
<context>
    <name>PlotModel</name>
    <message>
        <location filename="../plot/plotmodel.cpp" line="79"/>
        <source>Answers to &apos;%1&apos; hold more than %2 values; only the first %2 are plotted.</source>
        <translation>Antworten auf &apos;%1&apos; enthalten mehr als %2 Werte; nur die ersten %2 werden dargestellt.</translation>
    </message>
    <message>
        <location filename="../plot/plotmodel.cpp" line="102"/>
        <source>Values from now on cannot be kept for export: %1</source>
        <translation>Ab jetzt können keine Werte für den Export aufbewahrt werden: %1</translation>
    </message>
    <message>
        <location filename="../plot/plotmodel.cpp" line="131"/>
        <source>%1 value %2</source>
        <translation>%1 Wert %2</translation>
    </message>
</context>
<context>
    <name>PlotRecord</name>
    <message>
        <location filename="../plot/plotrecord.cpp" line="60"/>
        <source>There is no folder for temporary files (TMPDIR).</source>
        <translation>Es gibt keinen Ordner für temporäre Dateien (TMPDIR).</translation>
    </message>
    <message>
        <location filename="../plot/plotrecord.cpp" line="143"/>
        <source>The record file is shorter than expected.</source>
        <translation>Die Aufzeichnungsdatei ist kürzer als erwartet.</translation>
    </message>
    <message>
        <location filename="../plot/plotrecord.cpp" line="159"/>
        <location filename="../plot/plotrecord.cpp" line="166"/>
        <source>The record file ends inside a row.</source>
        <translation>Die Aufzeichnungsdatei endet mitten in einer Zeile.</translation>
    </message>
</context>
<context>
    <name>PlotWindow</name>
    <message>
        <location filename="../plot/plotwindow.ui" line="15"/>
        <source>Plot</source>
        <translation>Diagramm</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="25"/>
        <source>Plotted commands:</source>
        <translation>Dargestellte Befehle:</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="54"/>
        <source>:MEAS:VOLT?</source>
        <translation>:MEAS:VOLT?</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="63"/>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="70"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="79"/>
        <source>Series (click to hide or show):</source>
        <translation>Reihen (Klick blendet aus oder ein):</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="123"/>
        <source>Fixed value range</source>
        <translation>Fester Wertebereich</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="136"/>
        <source>lowest</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="143"/>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="156"/>
        <source>highest</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="163"/>
        <source>Logarithmic</source>
        <translation>Logarithmisch</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="170"/>
        <source>Follow the last</source>
        <translation>Nur die letzten zeigen</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="180"/>
        <source>all values</source>
        <translation>alle Werte</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="183"/>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="193"/>
        <source>Reset view</source>
        <translation>Ansicht zurücksetzen</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="196"/>
        <source>Back to every value after zooming or moving (drag a rectangle or turn the wheel to zoom; drag with the middle button or use the arrow keys to move)</source>
        <translation>Nach Zoomen oder Verschieben wieder alle Werte zeigen (Rechteck aufziehen oder Mausrad drehen zum Zoomen; mit der mittleren Taste ziehen oder die Pfeiltasten nutzen zum Verschieben)</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="216"/>
        <location filename="../plot/plotwindow.cpp" line="641"/>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="226"/>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.ui" line="233"/>
        <source>Export CSV...</source>
        <translation>CSV exportieren...</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="106"/>
        <source>Time of day</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="215"/>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="187"/>
        <source>&apos;%1&apos; is plotted already.</source>
        <translation>&apos;%1&apos; wird bereits dargestellt.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="69"/>
        <source>not a number</source>
        <translation>keine Zahl</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="70"/>
        <source>overflow upwards</source>
        <translation>Überlauf nach oben</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="71"/>
        <source>overflow downwards</source>
        <translation>Überlauf nach unten</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="192"/>
        <source>Answers to &apos;%1&apos; are plotted from now on.</source>
        <translation>Antworten auf &apos;%1&apos; werden ab jetzt dargestellt.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="554"/>
        <source>A fixed range needs a lowest value below the highest value; the range follows the values meanwhile.</source>
        <translation>Ein fester Bereich braucht ein Minimum unter dem Maximum; bis dahin folgt der Bereich den Werten.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="558"/>
        <source>A logarithmic axis needs a fixed range above zero; the range follows the values meanwhile.</source>
        <translation>Eine logarithmische Achse braucht einen festen Bereich über null; bis dahin folgt der Bereich den Werten.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="641"/>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="643"/>
        <source>Paused: answers are still taken and shown on Resume.</source>
        <translation>Pausiert: Antworten werden weiter aufgenommen und beim Fortsetzen angezeigt.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="761"/>
        <source>%1  %2: %3</source>
        <translation>%1  %2: %3</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="773"/>
        <source>%1  %2: %3 (%4)</source>
        <translation>%1  %2: %3 (%4)</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="794"/>
        <source>Nothing to export yet.</source>
        <translation>Noch nichts zu exportieren.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="799"/>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="799"/>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="810"/>
        <source>An export is still running.</source>
        <translation>Es läuft noch ein Export.</translation>
    </message>
    <message>
        <location filename="../plot/plotwindow.cpp" line="819"/>
        <location filename="../plot/plotwindow.cpp" line="846"/>
        <source>Could not export to &apos;%1&apos;: %2</source>
        <translation>Export nach &apos;%1&apos; fehlgeschlagen: %2</translation>
    </message>
    <message numerus="yes">
        <location filename="../plot/plotwindow.cpp" line="829"/>
        <source>Exporting %n row(s)...</source>
        <translation>
            <numerusform>Exportiere %n Zeile...</numerusform>
            <numerusform>Exportiere %n Zeilen...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../plot/plotwindow.cpp" line="844"/>
        <source>Exported %n row(s) to &apos;%1&apos;.</source>
        <translation>
            <numerusform>%n Zeile nach &apos;%1&apos; exportiert.</numerusform>
            <numerusform>%n Zeilen nach &apos;%1&apos; exportiert.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ResourceName</name>
    <message>
        <location filename="../ports/resourcename.cpp" line="94"/>
        <source>&apos;%1&apos; names no host.</source>
        <translation>&apos;%1&apos; nennt keinen Host.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="97"/>
        <source>&apos;%1&apos;: &apos;%2&apos; is not a host (an IPv6 address goes in brackets).</source>
        <translation>&apos;%1&apos;: &apos;%2&apos; ist kein Host (eine IPv6-Adresse steht in eckigen Klammern).</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="100"/>
        <source>&apos;%1&apos;: a socket resource is TCPIP[board]::host::port::SOCKET, an IPv6 host in brackets.</source>
        <translation>&apos;%1&apos;: eine Socket-Ressource lautet TCPIP[board]::host::port::SOCKET, ein IPv6-Host in eckigen Klammern.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="103"/>
        <source>&apos;%1&apos;: &apos;%2&apos; is not a port from 1 to 65535.</source>
        <translation>&apos;%1&apos;: &apos;%2&apos; ist kein Port von 1 bis 65535.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="112"/>
        <source>&apos;%1&apos;: a TCPIP resource ends in ::INSTR or ::SOCKET.</source>
        <translation>&apos;%1&apos;: eine TCPIP-Ressource endet auf ::INSTR oder ::SOCKET.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="115"/>
        <source>&apos;%1&apos; names an empty device.</source>
        <translation>&apos;%1&apos; nennt ein leeres Gerät.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="118"/>
        <source>&apos;%1&apos;: for the raw socket on port %2 write TCPIP[board]::%3::%2::SOCKET.</source>
        <translation>&apos;%1&apos;: für den Raw-Socket an Port %2 schreiben Sie TCPIP[board]::%3::%2::SOCKET.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="151"/>
        <source>&apos;%1&apos;: a USB resource is USB[board]::vendor::product::serial[::interface]::INSTR.</source>
        <translation>&apos;%1&apos;: eine USB-Ressource lautet USB[board]::vendor::product::serial[::interface]::INSTR.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="158"/>
        <source>&apos;%1&apos;: &apos;%2&apos; is not a USB id (0x0000 to 0xFFFF).</source>
        <translation>&apos;%1&apos;: &apos;%2&apos; ist keine USB-Kennung (0x0000 bis 0xFFFF).</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="167"/>
        <source>&apos;%1&apos;: &apos;%2&apos; is not a USB interface number from 0 to 255.</source>
        <translation>&apos;%1&apos;: &apos;%2&apos; ist keine USB-Schnittstellennummer von 0 bis 255.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="182"/>
        <source>&apos;%1&apos;: a GPIB resource is GPIB[board]::primary[::secondary]::INSTR.</source>
        <translation>&apos;%1&apos;: eine GPIB-Ressource lautet GPIB[board]::primary[::secondary]::INSTR.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="188"/>
        <location filename="../ports/resourcename.cpp" line="192"/>
        <source>&apos;%1&apos;: &apos;%2&apos; is not a GPIB address from 0 to 30.</source>
        <translation>&apos;%1&apos;: &apos;%2&apos; ist keine GPIB-Adresse von 0 bis 30.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="205"/>
        <source>&apos;%1&apos; has a &apos;[&apos; without its &apos;]&apos;.</source>
        <translation>&apos;%1&apos; hat eine &apos;[&apos; ohne ihre &apos;]&apos;.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="215"/>
        <source>&apos;%1&apos; is no VISA resource name: it begins with TCPIP, GPIB, USB, ASRL, VXI or PXI.</source>
        <translation>&apos;%1&apos; ist kein Name einer VISA-Ressource: er beginnt mit TCPIP, GPIB, USB, ASRL, VXI oder PXI.</translation>
    </message>
    <message>
        <location filename="../ports/resourcename.cpp" line="219"/>
        <source>&apos;%1&apos;: the board number is out of range.</source>
        <translation>&apos;%1&apos;: die Nummer der Schnittstellenkarte liegt außerhalb des Bereichs.</translation>
    </message>
</context>
<context>
    <name>ScriptFile</name>
    <message>
        <location filename="../script/scriptfile.cpp" line="16"/>
        <source>Error opening file &apos;%1&apos;: %2.</source>
        <translation>Fehler beim Öffnen der Datei &apos;%1&apos;: %2.</translation>
    </message>
    <message>
        <location filename="../script/scriptfile.cpp" line="26"/>
        <source>No commands given (file &apos;%1&apos; is empty).</source>
        <translation>Keine Befehle vorhanden (Datei &apos;%1&apos; ist leer).</translation>
    </message>
</context>
<context>
    <name>ScriptProgram</name>
    <message>
        <location filename="../script/scriptprogram.cpp" line="261"/>
        <source>Line %1: %2.</source>
        <translation>Zeile %1: %2.</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="266"/>
        <source>Lines %1 and %2 make different loops: &apos;%3&apos; and &apos;%4&apos;.</source>
        <translation>Die Zeilen %1 und %2 beschreiben verschiedene Schleifen: &apos;%3&apos; und &apos;%4&apos;.</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="290"/>
        <source>Line %1: &apos;{%2}&apos; names no loop variable.</source>
        <translation>Zeile %1: &apos;{%2}&apos; nennt keine Schleifenvariable.</translation>
    </message>
    <message>
        <location filename="../script/scriptprogram.cpp" line="292"/>
        <source>Line %1: &apos;{%2}&apos; has a value only in the loop section.</source>
        <translation>Zeile %1: &apos;{%2}&apos; hat nur im LOOP-Abschnitt einen Wert.</translation>
    </message>
</context>
<context>
    <name>ScriptRunner</name>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="140"/>
        <source>Log file &apos;%1&apos; could not be opened: %2.</source>
        <translation>Protokolldatei &apos;%1&apos; konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="151"/>
        <source>JUnit report &apos;%1&apos; cannot be written: %2.</source>
        <translation>JUnit-Bericht &apos;%1&apos; kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="230"/>
        <source>Log file &apos;%1&apos; could not be written: %2. Logging to the file stopped.</source>
        <translation>Protokolldatei &apos;%1&apos; konnte nicht geschrieben werden: %2. Protokollierung in die Datei beendet.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="249"/>
        <source>Stopping script...</source>
        <translation>Skript wird gestoppt...</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="267"/>
        <source>stopped after --max-time %1 s; the exit section runs.</source>
        <translation>nach --max-time %1 s gestoppt; der EXIT-Abschnitt läuft.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/scriptrunner.cpp" line="282"/>
        <source>JUnit report &apos;%1&apos; could not be written: %2.</source>
        <translation>JUnit-Bericht &apos;%1&apos; konnte nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>ScriptThread</name>
    <message>
        <location filename="../script/scriptthread.cpp" line="249"/>
        <source>Script started.</source>
        <translation>Skript gestartet.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="187"/>
        <source>No connection within %1 s.</source>
        <translation>Keine Verbindung innerhalb von %1 s.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="320"/>
        <source>Stopped while connecting to &apos;%1&apos;; nothing was sent, the exit list neither.</source>
        <translation>Beim Verbindungsaufbau zu &apos;%1&apos; gestoppt; nichts wurde gesendet, auch der EXIT-Abschnitt nicht.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="323"/>
        <source>The link to &apos;%1&apos; cannot be used: %2</source>
        <translation>Die Verbindung zu &apos;%1&apos; ist nicht nutzbar: %2</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="332"/>
        <source>Script finished without reaching the instrument.</source>
        <translation>Skript beendet, ohne das Gerät zu erreichen.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="338"/>
        <source>Script finished with %1 errors.</source>
        <translation>Skript beendet, %1 Fehler.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="340"/>
        <source>Script finished.</source>
        <translation>Skript beendet.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="385"/>
        <source>Sleeping for %1 ms...</source>
        <translation>Warte %1 ms...</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="390"/>
        <source>Enabling relaxed mode</source>
        <translation>Toleranter Modus (RELAXED) wird eingeschaltet</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="547"/>
        <source>Error in pattern &apos;%1&apos;: %2</source>
        <translation>Fehler im Muster &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="556"/>
        <source>&apos;%1&apos; does not match pattern &apos;%2&apos;.</source>
        <translation>&apos;%1&apos; passt nicht zum Muster &apos;%2&apos;.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="205"/>
        <source>These exit-list commands did not reach the instrument: %1.</source>
        <translation>Diese Befehle des EXIT-Abschnitts haben das Gerät nicht erreicht: %1.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="212"/>
        <source>Opening the link again for the exit list...</source>
        <translation>Verbindung wird für den EXIT-Abschnitt neu geöffnet...</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="235"/>
        <source>stopped while connecting.</source>
        <translation>beim Verbindungsaufbau gestoppt.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="236"/>
        <source>The link to &apos;%1&apos; could not be opened again: %2</source>
        <translation>Die Verbindung zu &apos;%1&apos; konnte nicht neu geöffnet werden: %2</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="270"/>
        <source>Script refused: it cannot be read; nothing was sent.</source>
        <translation>Skript abgelehnt: es lässt sich nicht lesen; nichts wurde gesendet.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="334"/>
        <source>Script finished with %1 errors: the link to the instrument was lost.</source>
        <translation>Skript beendet, %1 Fehler: die Verbindung zum Gerät ging verloren.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="336"/>
        <source>Script finished: the link to the instrument was lost.</source>
        <translation>Skript beendet: die Verbindung zum Gerät ging verloren.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="342"/>
        <source>Measurements: %1 passed, %2 failed.</source>
        <translation>Messungen: %1 bestanden, %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="345"/>
        <source>Late or unsolicited answers: %1.</source>
        <translation>Verspätete oder unangeforderte Antworten: %1.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="415"/>
        <source>Late or unsolicited answer: %1</source>
        <translation>Verspätete oder unangeforderte Antwort: %1</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="420"/>
        <source>&apos;%1&apos; not sent: the script was stopped.</source>
        <translation>&apos;%1&apos; nicht gesendet: das Skript wurde gestoppt.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="423"/>
        <source>&apos;%1&apos; not sent: the link was lost.</source>
        <translation>&apos;%1&apos; nicht gesendet: die Verbindung ging verloren.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="466"/>
        <source>the link gave no reason.</source>
        <translation>die Verbindung nannte keinen Grund.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="467"/>
        <source>Link lost: %1</source>
        <translation>Verbindung verloren: %1</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="469"/>
        <source>Incomplete answer before the loss, not checked: %1</source>
        <translation>Unvollständige Antwort vor dem Verlust, nicht geprüft: %1</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="476"/>
        <source>Communication error.</source>
        <translation>Kommunikationsfehler.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="483"/>
        <source>Came back after the communication error, not checked: %1</source>
        <translation>Nach dem Kommunikationsfehler zurückgekommen, nicht geprüft: %1</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="522"/>
        <source>Incomplete answer (its line did not end within %1 ms): %2</source>
        <translation>Unvollständige Antwort (ihre Zeile endete nicht innerhalb von %1 ms): %2</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="557"/>
        <source>&apos;%1&apos; is incomplete: its line did not end within %2 ms.</source>
        <translation>&apos;%1&apos; ist unvollständig: die Zeile endete nicht innerhalb von %2 ms.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="599"/>
        <source>Error in limit &apos;%1&apos;: %2.</source>
        <translation>Fehler im Grenzwert &apos;%1&apos;: %2.</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="610"/>
        <source>the answer is incomplete: its line did not end within %1 ms</source>
        <translation>die Antwort ist unvollständig: ihre Zeile endete nicht innerhalb von %1 ms</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="621"/>
        <source>%1: %2 (limit %3)</source>
        <translation>%1: %2 (Grenzwert %3)</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="626"/>
        <source>%1: %2, within %3</source>
        <translation>%1: %2, innerhalb von %3</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="627"/>
        <source>%1: %2, outside %3</source>
        <translation>%1: %2, außerhalb von %3</translation>
    </message>
    <message>
        <location filename="../script/scriptthread.cpp" line="638"/>
        <source>%1; the answer was &apos;%2&apos;.</source>
        <translation>%1; die Antwort war &apos;%2&apos;.</translation>
    </message>
</context>
<context>
    <name>SerialPortComboBox</name>
    <message>
        <location filename="../ports/serialportcombobox.cpp" line="74"/>
        <source>No serial port selected.</source>
        <translation>Keine serielle Schnittstelle gewählt.</translation>
    </message>
    <message>
        <location filename="../ports/serialportcombobox.cpp" line="79"/>
        <location filename="../ports/serialportcombobox.cpp" line="83"/>
        <source>%1 %2 (%3)</source>
        <translation>%1 %2 (%3)</translation>
    </message>
</context>
<context>
    <name>UsbtmcDevice</name>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="41"/>
        <source>No permission to open %1: install the package&apos;s udev rule, then unplug and plug in the instrument.</source>
        <translation>Keine Berechtigung, %1 zu öffnen: Installieren Sie die udev-Regel des Pakets, ziehen Sie dann das Gerät ab und stecken Sie es wieder ein.</translation>
    </message>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="43"/>
        <source>No permission to open %1 (owned by group &apos;%2&apos;): install the package&apos;s udev rule, then unplug and plug in the instrument, or add your user to that group.</source>
        <translation>Keine Berechtigung, %1 zu öffnen (gehört der Gruppe &apos;%2&apos;): Installieren Sie die udev-Regel des Pakets, ziehen Sie dann das Gerät ab und stecken Sie es wieder ein, oder fügen Sie Ihren Benutzer dieser Gruppe hinzu.</translation>
    </message>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="50"/>
        <source>USB instrument &apos;%1&apos; does not exist: is it plugged in and switched on?</source>
        <translation>USB-Gerät &apos;%1&apos; existiert nicht: Ist es eingesteckt und eingeschaltet?</translation>
    </message>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="76"/>
        <source>Cannot open the USB instrument %1 (%2): %3</source>
        <translation>Das USB-Gerät %1 (%2) kann nicht geöffnet werden: %3</translation>
    </message>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="94"/>
        <source>The USB instrument %1 is gone: is it unplugged or switched off?</source>
        <translation>Das USB-Gerät %1 ist nicht mehr vorhanden: Wurde es abgezogen oder ausgeschaltet?</translation>
    </message>
    <message>
        <location filename="../ports/usbtmcdevice.cpp" line="96"/>
        <source>The USB instrument %1: %2 failed: %3</source>
        <translation>Das USB-Gerät %1: %2 fehlgeschlagen: %3</translation>
    </message>
</context>
<context>
    <name>ovra-script</name>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="139"/>
        <source>%1 needs a value.</source>
        <translation>%1 braucht einen Wert.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="168"/>
        <source>--line-end takes lf or crlf, not &apos;%1&apos;.</source>
        <translation>--line-end nimmt lf oder crlf, nicht &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="176"/>
        <source>--discover-time takes 1 to 600000 milliseconds, not &apos;%1&apos;.</source>
        <translation>--discover-time nimmt 1 bis 600000 Millisekunden, nicht &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="147"/>
        <source>unknown option &apos;%1&apos;.</source>
        <translation>unbekannte Option &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="25"/>
        <source>Usage: ovra-script [--serial DEVICE [--no-echo] | --tcp HOST[:PORT] [--line-end lf|crlf]
                   | --gpib ADDRESS | --resource RESOURCE [--visa-library]
                   | --vxi11 HOST[:PORT][/DEVICE]]
                   [--log FILE] [--junit FILE] [--json] [--max-time SECONDS]
                   [--connect-wait SECONDS] FILE
       ovra-script --discover [--discover-time MSECS] [--json]
Runs the script FILE against the instrument on the given link and prints every log
line to standard output. Without a link option the commands reach no instrument.
  --serial DEVICE    serial port, e.g. /dev/ttyUSB0 (9600 baud, echo)
  --tcp HOST[:PORT]  TCP host, port 10001 unless given
  --gpib ADDRESS     GPIB primary address or VISA resource name
  --resource RESOURCE  a VISA resource name: TCPIP[board]::host::port::SOCKET (raw
                     socket, line end LF), TCPIP[board]::host[::device]::INSTR (VXI-11),
                     GPIB[board]::address::INSTR, USB[board]::vendor::product::serial
                     [::interface]::INSTR (the kernel&apos;s usbtmc driver, when such an
                     instrument is attached); others, such as HiSLIP, through the vendor
                     VISA library
  --vxi11 HOST[:PORT][/DEVICE]  a VXI-11 instrument whose portmapper is on PORT (111
                     unless given), device DEVICE (inst0 unless given)
  --visa-library     with --gpib or --resource: every resource name goes to the vendor
                     VISA library, also raw sockets and GPIB board 0
  --no-echo          the serial instrument&apos;s echo is switched off
  --line-end lf|crlf the line end of commands and answers on TCP: crlf (the default)
                     for XPORT modules, lf for raw SCPI sockets (port 5025)
  --log FILE         also write every entry to FILE (appended): time, kind, text
  --junit FILE       write the checks as a JUnit XML report to FILE
  --json             print one JSON object per entry instead of the plain lines; a
                     measurement&apos;s object also holds name, value, unit, low, high,
                     comparator, outcome (pass or fail) and line, and its text is
                     the answer as the instrument sent it
  --max-time SECONDS stop the script after SECONDS (e.g. 0.5 or 3600) as the first
                     Ctrl+C does: its exit section still runs
  --connect-wait SECONDS  how long the link may take to stand (default 30); after
                     a loss, how long the exit section&apos;s link is tried again
  --discover         search the local network for instruments instead of running a
                     script (XPORT modules, VXI-11 instruments, mDNS services; USB
                     instruments of the usbtmc driver on this machine) and print
                     one line per instrument: resource, TAB, identity (the answer to
                     *IDN? where the link can ask it), TAB, how it was found (xport,
                     vxi11, mdns or usbtmc); with --json one object per line with &quot;resource&quot;,
                     &quot;identity&quot; and &quot;via&quot;. Exit code 0 when something was found, 1
                     when nothing
  --discover-time MSECS  how long the search sends and listens (default 3000)
  --help             show this text
  --version          show the program&apos;s version
Every option with a value may also be written with &quot;=&quot;, e.g. --tcp=HOST.
The first Ctrl+C or SIGTERM stops the script (its exit section still runs);
a second Ctrl+C, a second or more after the first, ends the program at once.
Further SIGTERMs are ignored, so that the exit section is never cut.
A script without a STOP line and without a counted loop runs until it is stopped;
ovra-script warns of it at the start.
Exit code: 0 no check failed, 1 checks failed, 2 usage error, unreadable or empty file, a script that cannot be read (its errors are printed; nothing was sent), or a --log or --junit file that could not be written, 3 the link could not be opened or did not stand (nothing was sent), 4 the link stood and was then lost (the exit section ran on a link opened afresh, or the log names what of it was not sent), 5 the run was stopped by --max-time (checks may have failed too). The first that applies in the order 2, 3, 4, 5, 1 is given.
</source>
        <translation>Aufruf: ovra-script [--serial DEVICE [--no-echo] | --tcp HOST[:PORT] [--line-end lf|crlf]
                    | --gpib ADDRESS | --resource RESOURCE [--visa-library]
                    | --vxi11 HOST[:PORT][/DEVICE]]
                    [--log FILE] [--junit FILE] [--json] [--max-time SECONDS]
                    [--connect-wait SECONDS] FILE
        ovra-script --discover [--discover-time MSECS] [--json]
Führt die Skriptdatei FILE über die angegebene Verbindung am Gerät aus und gibt jede
Protokollzeile auf der Standardausgabe aus. Ohne Verbindungsoption erreichen die
Befehle kein Gerät.
  --serial DEVICE    serielle Schnittstelle, z. B. /dev/ttyUSB0 (9600 Baud, Echo)
  --tcp HOST[:PORT]  TCP-Host, Port 10001, wenn nicht angegeben
  --gpib ADDRESS     GPIB-Primäradresse oder Name einer VISA-Ressource
  --resource RESOURCE  Name einer VISA-Ressource: TCPIP[board]::host::port::SOCKET (Raw-
                     Socket, Zeilenende LF), TCPIP[board]::host[::device]::INSTR (VXI-11),
                     GPIB[board]::address::INSTR, USB[board]::vendor::product::serial
                     [::interface]::INSTR (der usbtmc-Treiber des Kernels, wenn ein solches
                     Gerät angeschlossen ist); andere, etwa HiSLIP, über die
                     VISA-Bibliothek des Herstellers
  --vxi11 HOST[:PORT][/DEVICE]  ein VXI-11-Gerät, dessen Portmapper auf PORT liegt (111,
                     wenn nicht angegeben), Gerät DEVICE (inst0, wenn nicht angegeben)
  --visa-library     mit --gpib oder --resource: jeder Ressourcenname geht an die
                     VISA-Bibliothek des Herstellers, auch Raw-Sockets und GPIB-Board 0
  --no-echo          das Echo des seriellen Geräts ist abgeschaltet
  --line-end lf|crlf das Zeilenende der Befehle und Antworten über TCP: crlf (Vorgabe)
                     für XPORT-Module, lf für SCPI-Raw-Sockets (Port 5025)
  --log FILE         jeden Eintrag zusätzlich an FILE anhängen: Zeit, Art, Text
  --junit FILE       die Prüfungen als JUnit-XML-Bericht in FILE schreiben
  --json             je Eintrag ein JSON-Objekt statt der Textzeilen ausgeben; das
                     Objekt einer Messung enthält auch name, value, unit, low, high,
                     comparator, outcome (pass oder fail) und line, sein text ist
                     die Antwort, wie das Gerät sie gesendet hat
  --max-time SECONDS das Skript nach SECONDS (z. B. 0.5 oder 3600) stoppen wie das erste
                     Strg+C: sein EXIT-Abschnitt läuft noch
  --connect-wait SECONDS  wie lange die Verbindung brauchen darf, bis sie steht (Vorgabe
                     30); nach einem Verlust, wie lange das erneute Öffnen der
                     Verbindung für den EXIT-Abschnitt versucht wird
  --discover         statt ein Skript auszuführen, das lokale Netz nach Geräten durchsuchen
                     (XPORT-Module, VXI-11-Geräte, mDNS-Dienste; USB-Geräte des
                     usbtmc-Treibers an diesem Rechner) und je Gerät eine Zeile
                     ausgeben: Ressource, TAB, Kennung (die Antwort auf *IDN?, wo die
                     Verbindung sie erfragen kann), TAB, wie es gefunden wurde (xport,
                     vxi11, mdns oder usbtmc); mit --json ein Objekt je Zeile mit &quot;resource&quot;,
                     &quot;identity&quot; und &quot;via&quot;. Exit-Code 0, wenn etwas gefunden wurde, 1,
                     wenn nichts
  --discover-time MSECS  wie lange die Suche sendet und lauscht (Vorgabe 3000)
  --help             diesen Text anzeigen
  --version          die Version des Programms anzeigen
Jede Option mit Wert kann auch mit &quot;=&quot; geschrieben werden, z. B. --tcp=HOST.
Das erste Strg+C oder SIGTERM stoppt das Skript (sein EXIT-Abschnitt läuft noch);
ein zweites Strg+C, eine Sekunde oder länger nach dem ersten, beendet das Programm sofort.
Weitere SIGTERM werden ignoriert, damit der EXIT-Abschnitt nie abgebrochen wird.
Ein Skript ohne STOP-Zeile und ohne gezählte Schleife läuft, bis es gestoppt wird;
ovra-script warnt beim Start davor.
Exit-Code: 0 keine Prüfung fehlgeschlagen, 1 Prüfungen fehlgeschlagen, 2 Aufruffehler, Datei nicht lesbar oder leer, ein Skript, das sich nicht lesen lässt (seine Fehler werden ausgegeben; nichts gesendet), oder eine --log- oder --junit-Datei nicht schreibbar, 3 die Verbindung ließ sich nicht öffnen oder kam nicht zustande (nichts gesendet), 4 die Verbindung stand und ging dann verloren (der EXIT-Abschnitt lief über eine neu geöffnete Verbindung, oder das Protokoll nennt, was davon nicht gesendet wurde), 5 --max-time hat den Lauf gestoppt (Prüfungen können auch fehlgeschlagen sein). Es gilt der erste zutreffende Code in der Reihenfolge 2, 3, 4, 5, 1.
</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="161"/>
        <source>give only one FILE.</source>
        <translation>nur eine Datei FILE angeben.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="188"/>
        <source>--max-time takes a positive number of seconds, such as 0.5 or 3600, not &apos;%1&apos;.</source>
        <translation>--max-time nimmt eine positive Zahl von Sekunden, etwa 0.5 oder 3600, nicht &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="199"/>
        <source>--connect-wait takes a number of seconds above 0 and up to 3600, not &apos;%1&apos;.</source>
        <translation>--connect-wait nimmt eine Zahl von Sekunden über 0 und bis 3600, nicht &apos;%1&apos;.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="229"/>
        <source>give only one of --serial, --tcp, --gpib, --resource and --vxi11.</source>
        <translation>nur eine von --serial, --tcp, --gpib, --resource und --vxi11 angeben.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="260"/>
        <source>--visa-library needs --gpib or --resource.</source>
        <translation>--visa-library braucht --gpib oder --resource.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="276"/>
        <source>the script &apos;%1&apos; cannot be read; nothing was sent.</source>
        <translation>das Skript &apos;%1&apos; lässt sich nicht lesen; nichts wurde gesendet.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="297"/>
        <source>warning: the script has no STOP line and no counted loop; it runs until it is stopped (Ctrl+C or --max-time).</source>
        <translation>Warnung: das Skript hat keine STOP-Zeile und keine gezählte Schleife; es läuft, bis es gestoppt wird (Strg+C oder --max-time).</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="236"/>
        <source>&apos;%1&apos; is no VISA resource name (it has no &apos;::&apos;).</source>
        <translation>&apos;%1&apos; ist kein Name einer VISA-Ressource (er enthält kein &apos;::&apos;).</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="246"/>
        <source>--discover takes only --discover-time and --json.</source>
        <translation>--discover nimmt nur --discover-time und --json.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="253"/>
        <source>--discover-time needs --discover.</source>
        <translation>--discover-time braucht --discover.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="258"/>
        <source>--line-end needs --tcp; a SOCKET resource has line end LF.</source>
        <translation>--line-end braucht --tcp; eine SOCKET-Ressource hat das Zeilenende LF.</translation>
    </message>
    <message>
        <location filename="../tools/script-runner/main.cpp" line="255"/>
        <source>no script FILE given.</source>
        <translation>keine Skriptdatei FILE angegeben.</translation>
    </message>
</context>
</TS>
