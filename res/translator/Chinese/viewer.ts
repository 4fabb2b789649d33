<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>import_data</name>
    <message>
        <source>Form</source>
        <translation>数据导入</translation>
    </message>
    <message>
        <source>set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>print bmp</source>
        <translation>打印图片</translation>
    </message>
    <message>
        <source>save bmp</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>print table</source>
        <translation>打印表格</translation>
    </message>
    <message>
        <source>save_table</source>
        <translation>保存表格</translation>
    </message>
    <message>
        <source>MAX</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>MIN</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>AVG</source>
        <translation>平均值</translation>
    </message>
    <message>
        <source>channel 1</source>
        <translation>通道一</translation>
    </message>
    <message>
        <source>channel 2</source>
        <translation>通道二</translation>
    </message>
    <message>
        <source>channel 3</source>
        <translation>通道三</translation>
    </message>
    <message>
        <source>channel 4</source>
        <translation>通道四</translation>
    </message>
    <message>
        <source>TEMP</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>照度</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>风速</translation>
    </message>
    <message>
        <source>DB</source>
        <translation>分贝</translation>
    </message>
    <message>
        <source>pressure</source>
        <translation>压力</translation>
    </message>
    <message>
        <source>value</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>ALL</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Images (*.xlsx)</source>
        <translation>表格 (*.xlsx)</translation>
    </message>
    <message>
        <source>Images (*.bmp)</source>
        <translation>图片 (*.bmp)</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The table could not be saved:</source>
        <translation>表格无法保存：</translation>
    </message>
    <message>
        <source>The picture could not be saved:</source>
        <translation>图片无法保存：</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source>no choose path</source>
        <translation>未选择路径</translation>
    </message>
    <message>
        <source>bmp not exist</source>
        <translation>图片不存在</translation>
    </message>
    <message>
        <source>Units must be the same</source>
        <translation>单位必须相同</translation>
    </message>
    <message>
        <source>cell A1 names no instrument this program knows: &quot;%1&quot;</source>
        <translation>A1 单元格没有写明本程序认识的仪器：“%1”</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file</source>
        <translation>%1 是文件夹，不是文件</translation>
    </message>
    <message>
        <source>%1 cannot be opened for reading</source>
        <translation>%1 无法打开读取</translation>
    </message>
    <message>
        <source>temp</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>HUMI</source>
        <translation>湿度</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) in a unit the viewer does not know are shown as written and left out of the graph and statistics (rows %1).</source>
        <translation>
            <numerusform>%n 行的单位无法识别，按原样显示，不计入图表和统计（第 %1 行）。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) with a reading have no place on the graph&apos;s axis (a record without a time, a date before 1970 or after 2106 or one that does not read, or no record number): listed and counted in the statistics, not drawn (rows %1).</source>
        <translation>
            <numerusform>%n 行读数无法放在图表的坐标轴上（无时间的记录、1970 年以前或 2106 年以后的日期、无法读取的日期，或没有记录号）：已列出并计入统计，但不绘制（第 %1 行）。</numerusform>
        </translation>
    </message>
</context>
</TS>
