<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>workbook</name>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 无法打开</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 无法读取</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <source>%1 has a cell in column %2, past column %3</source>
        <translation>%1 在第 %2 列有单元格，超出了第 %3 列</translation>
    </message>
    <message>
        <source>%1 has a cell in row %2, past row %3</source>
        <translation>%1 在第 %2 行有单元格，超出了第 %3 行</translation>
    </message>
    <message>
        <source>%1 spans %2 rows of %3 columns (%4), more than %5 cells</source>
        <translation>%1 跨 %2 行、%3 列（%4），多于 %5 个单元格</translation>
    </message>
    <message>
        <source>%1 has more than %2 cells</source>
        <translation>%1 的单元格多于 %2 个</translation>
    </message>
    <message>
        <source>%1 holds a text or tag of more than %2 bytes</source>
        <translation>%1 含有超过 %2 字节的文本或标记</translation>
    </message>
    <message>
        <source>%1 holds more than %2 cell formats</source>
        <translation>%1 含有超过 %2 种单元格格式</translation>
    </message>
    <message>
        <source>%1 holds more than %2 number formats</source>
        <translation>%1 含有超过 %2 种数字格式</translation>
    </message>
    <message>
        <source>%1 holds no sheet data</source>
        <translation>%1 不含工作表数据</translation>
    </message>
    <message>
        <source>%1 holds no worksheet</source>
        <translation>%1 不含工作表</translation>
    </message>
    <message>
        <source>%1 is damaged</source>
        <translation>%1 已损坏</translation>
    </message>
    <message>
        <source>%1 is not an xlsx workbook (not a zip archive)</source>
        <translation>%1 不是 xlsx 工作簿（不是 zip 压缩文件）</translation>
    </message>
    <message>
        <source>%1 lists more than %2 strings, for %3 cells that name one</source>
        <translation>%1 列出了超过 %2 个字符串，而引用字符串的单元格只有 %3 个</translation>
    </message>
    <message>
        <source>%1 takes more than %2 bytes for the cells that use it</source>
        <translation>%1 为用到它的单元格占用了超过 %2 字节</translation>
    </message>
    <message>
        <source>%1: cell %2 holds a text longer than %3 characters</source>
        <translation>%1：单元格 %2 的文本超过 %3 个字符</translation>
    </message>
    <message>
        <source>%1: cell %2 names a missing shared string</source>
        <translation>%1：单元格 %2 引用了不存在的共享字符串</translation>
    </message>
    <message>
        <source>%1: string %2 is longer than %3 characters</source>
        <translation>%1：字符串 %2 超过 %3 个字符</translation>
    </message>
    <message>
        <source>%1 is not a regular file (a pipe, a device or a socket)</source>
        <translation>%1 不是普通文件（是管道、设备或套接字）</translation>
    </message>
</context>
</TS>
