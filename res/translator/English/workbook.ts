<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>workbook</name>
    <message>
        <source>%1 cannot be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a cell in column %2, past column %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a cell in row %2, past row %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has more than %2 cells</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds a text or tag of more than %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds more than %2 cell formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds more than %2 number formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no sheet data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no worksheet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an xlsx workbook (not a zip archive)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 lists more than %2 strings, for %3 cells that name one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes more than %2 bytes for the cells that use it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: cell %2 holds a text longer than %3 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: cell %2 names a missing shared string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: string %2 is longer than %3 characters</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
