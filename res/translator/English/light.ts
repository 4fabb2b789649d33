<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>KQ263_INTERFACE</name>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USART_DEBUG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>light value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>num</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>light level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upper limit exceeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lower limit exceeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lux</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAX：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIN：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AVG：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Need to restart the software after changing the language!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accepting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not receive date!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload cut short</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The upload was cut short: %1 record(s) came, and they are kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>choose file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.xlsx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table could not be saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.bmp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture could not be saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bmp not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no choose path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connected, no answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The instrument did not answer a poll: its reading is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stored answer ended inside a record: %1 record(s) could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stored records came after the upload had ended: %1 record(s) were not taken. Upload again to read them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The instrument answered after the upload had ended: its %1 stored record(s) were not uploaded. Upload again to read them.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>USART_DEBUG</name>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial_Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BaudRate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DataBits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>StopBits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FlowControl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
