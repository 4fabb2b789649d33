<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>Set up</source>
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
        <source>connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Need to restart the software after changing the language!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>settings_step</name>
    <message>
        <source>warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language could not be saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The next start shows the earlier language.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>log_handler</name>
    <message>
        <source>warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log cannot be written:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
