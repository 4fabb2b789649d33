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
    <message>
        <source>Pa</source>
        <translation>Pa</translation>
    </message>
    <message>
        <source>bar</source>
        <translation>bar</translation>
    </message>
    <message>
        <source>cmH2O</source>
        <translation>cmH2O</translation>
    </message>
    <message>
        <source>fc</source>
        <translation>fc</translation>
    </message>
    <message>
        <source>ft/m</source>
        <translation>ft/m</translation>
    </message>
    <message>
        <source>ft/min</source>
        <translation>ft/min</translation>
    </message>
    <message>
        <source>ft/s</source>
        <translation>ft/s</translation>
    </message>
    <message>
        <source>ftH2O</source>
        <translation>ftH2O</translation>
    </message>
    <message>
        <source>hPa</source>
        <translation>hPa</translation>
    </message>
    <message>
        <source>inH2O</source>
        <translation>inH2O</translation>
    </message>
    <message>
        <source>inHg</source>
        <translation>inHg</translation>
    </message>
    <message>
        <source>kPa</source>
        <translation>kPa</translation>
    </message>
    <message>
        <source>kg/cm²</source>
        <translation>kg/cm²</translation>
    </message>
    <message>
        <source>km/h</source>
        <translation>km/h</translation>
    </message>
    <message>
        <source>knots</source>
        <translation>knots</translation>
    </message>
    <message>
        <source>lux</source>
        <translation>lux</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>m/min</source>
        <translation>m/min</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>m/s</translation>
    </message>
    <message>
        <source>mbar</source>
        <translation>mbar</translation>
    </message>
    <message>
        <source>mile/h</source>
        <translation>mile/h</translation>
    </message>
    <message>
        <source>mmH2O</source>
        <translation>mmH2O</translation>
    </message>
    <message>
        <source>mmHg</source>
        <translation>mmHg</translation>
    </message>
    <message>
        <source>oz/in²</source>
        <translation>oz/in²</translation>
    </message>
    <message>
        <source>psi</source>
        <translation>psi</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>℃</translation>
    </message>
    <message>
        <source>℉</source>
        <translation>℉</translation>
    </message>
    <message>
        <source>Contact RPM</source>
        <translation>Contact RPM</translation>
    </message>
    <message>
        <source>Photo RPM</source>
        <translation>Photo RPM</translation>
    </message>
    <message>
        <source>border-image: url(:/ICON/press_icon.png);
color:rgb(255, 255, 255)</source>
        <translation>border-image: url(:/ICON/press_icon.png);
color:rgb(255, 255, 255)</translation>
    </message>
    <message numerus="yes">
        <source>%n reading(s) cannot be shown, marked &quot;unreadable&quot; in their rows and left out of the graph and statistics: a number of 10^15 or more, or no finite number (rows %1).</source>
        <translation>
            <numerusform>%n 个读数无法显示，已在所在行标为“无法读取”，不计入图表和统计：数值为 10^15 或以上，或不是有限数（第 %1 行）。</numerusform>
        </translation>
    </message>
    <message>
        <source>unreadable: %1</source>
        <translation>无法读取：%1</translation>
    </message>
</context>
</TS>
