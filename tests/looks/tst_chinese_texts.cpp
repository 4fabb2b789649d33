// The Chinese interface has no English left: every text the sources give
// tr() (or the frame's tr_window, in each window's context) has a finished
// Chinese entry; the boxes a cancelled or failed save raises in every model
// window, the settings warning, and the texts of the dialogs and the viewer
// that no window test reaches read Chinese.
#include "testkit.h"
#include "common/settings_step.h"
#include "frame/model_frame.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

bool has_latin(const QString &text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin);
}

// A message of a .ts file: its context, source text and disambiguation.
struct Message
{
    QString context, source, comment;
    bool numerus = false;
    bool finished = false;   // a translation, every plural form of it, not marked unfinished or gone
};

QVector<Message> read_ts(const QString &path, QString *error)
{
    QVector<Message> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + ": " + file.errorString();
        return out;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    QStringList forms;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringRef name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                m = Message{context, {}, {}, xml.attributes().value("numerus") == QLatin1String("yes")};
                forms.clear();
                type.clear();
            } else if (name == QLatin1String("source")) {
                m.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                m.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                type = xml.attributes().value("type").toString();
                if (!m.numerus)
                    forms << xml.readElementText();
            } else if (name == QLatin1String("numerusform")) {
                forms << xml.readElementText();
            }
        } else if (xml.isEndElement() && name == QLatin1String("message")) {
            m.finished = !forms.isEmpty() && type.isEmpty();
            for (const QString &f : forms)
                m.finished = m.finished && !f.isEmpty();
            out << m;
        }
    }
    if (xml.hasError())
        *error = path + ": " + xml.errorString();
    return out;
}

QString key(const QString &context, const Message &m)
{
    return context + QChar(4) + m.source + QChar(4) + m.comment;
}

}

class tst_chinese_texts : public QObject
{
    Q_OBJECT
    QTranslator m_zh;

private slots:
    void initTestCase()
    {
        QVERIFY(m_zh.load(":/res/translator/Chinese.qm"));
        QVERIFY(QCoreApplication::installTranslator(&m_zh));
    }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_zh); }

    // What lupdate finds in the sources against the Chinese .ts files: each
    // text has a finished entry there (a unit or a number that stays as it
    // is too: its entry says so), and the built translation holds it. The
    // frame's texts are asked in each model window's context.
    void every_source_text_translated()
    {
        const QString src = testkit::source_dir();
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString extracted = tmp.filePath("sources.ts");
        QStringList args{"-silent", "-locations", "none", "-tr-function-alias", "tr+=tr_window",
                         src + "/src", src + "/main.cpp", src + "/mainwindow.cpp", src + "/mainwindow.h",
                         src + "/mainwindow.ui", "-ts", extracted};
        QProcess lupdate;
        lupdate.start(QStringLiteral(LUPDATE), args);
        QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
        QCOMPARE(lupdate.exitCode(), 0);
        QString error;
        const QVector<Message> sources = read_ts(extracted, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(sources.size() > 300, qPrintable(QString::number(sources.size())));

        QHash<QString, bool> chinese;   // finished, by context, source and comment
        QDirIterator it(src + "/res/translator/Chinese", {"*.ts"});
        while (it.hasNext()) {
            for (const Message &m : read_ts(it.next(), &error))
                chinese[key(m.context, m)] = chinese.value(key(m.context, m)) || m.finished;
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        QStringList windows;
        for (const Message &m : sources)
            if (m.context.startsWith("KQ") && m.context.endsWith("_INTERFACE") && !windows.contains(m.context))
                windows << m.context;
        QCOMPARE(windows.size(), 8);
        QStringList missing;
        for (const Message &m : sources) {
            const QStringList contexts = m.context == QLatin1String("frame::ModelFrame") ? windows
                                                                                         : QStringList{m.context};
            for (const QString &context : contexts) {
                const QByteArray c = context.toUtf8();
                const QString built = m_zh.translate(c.constData(), m.source.toUtf8().constData(),
                                                     m.comment.isEmpty() ? nullptr : m.comment.toUtf8().constData(),
                                                     m.numerus ? 1 : -1);
                if (!chinese.value(key(context, m)) || built.isEmpty())
                    missing << context + ": \"" + m.source + "\"";
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QString("%1 text(s) without a finished Chinese translation:\n")
                                                   .arg(missing.size()) + missing.join('\n')));
    }

    // Every model window, each save the operator can cancel.
    void cancelled_save_boxes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("stored");
        for (const char *model : {"KQ174", "KQ186", "KQ240", "KQ257", "KQ263", "KQ278", "KQ285", "KQ291"}) {
            QTest::addRow("%s table", model) << QString(model) << QByteArray("SAVE_table_Slot") << false;
            QTest::addRow("%s picture", model) << QString(model) << QByteArray("SAVE_BMP_Slot") << false;
            if (qstrcmp(model, "KQ263") != 0)   // the light meter keeps no records
                QTest::addRow("%s stored table", model) << QString(model) << QByteArray("SAVE_table_Slot") << true;
        }
    }
    void cancelled_save_boxes()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, slot);
        QFETCH(bool, stored);
        testkit::ProgramDir dir;
        std::unique_ptr<QWidget> w = testkit::make_model_window(model);
        QVERIFY(w);
        w->show();
        if (stored)
            for (const char *name : {"polt", "table_data_widget"})
                if (auto *stack = w->findChild<QStackedWidget *>(name))
                    stack->setCurrentIndex(1);
        frame::ModelFrame::set_save_name_hook([](const QString &, const QString &) { return QString(); });
        testkit::BoxWatcher boxes;
        QVERIFY(QMetaObject::invokeMethod(w.get(), slot.constData()));
        frame::ModelFrame::set_save_name_hook(nullptr);
        QVERIFY(boxes.wait_for(1));
        for (const testkit::BoxRecord &b : boxes.boxes()) {
            QVERIFY2(!has_latin(b.title), qPrintable(b.title));
            QVERIFY2(!has_latin(b.text), qPrintable(b.text));
            QVERIFY(!(b.title + b.text).isEmpty());
        }
    }

    // config.ini that cannot be written (a folder stands in its place).
    void settings_warning()
    {
        testkit::ProgramDir dir;
        QVERIFY(QDir(dir.path()).mkdir("config.ini"));
        settings_step::rearm_warning();
        QScopedPointer<QSettings> settings(settings_step::open_settings());
        settings->setValue("Language", "CH");
        testkit::BoxWatcher boxes;
        QVERIFY(!settings_step::save(*settings));
        QVERIFY(boxes.wait_for(1));
        QCOMPARE(boxes.last().title, QString("警告"));
        const QString first_line = boxes.last().text.section('\n', 0, 0);
        QVERIFY2(!first_line.isEmpty() && !has_latin(first_line), qPrintable(boxes.last().text));
        settings_step::rearm_warning();
    }

    // Texts of the viewer, the dialogs and the start window that are shown
    // in boxes and titles. (The viewer's unit and mode captions stay as the
    // workbooks write them: loading compares them with the cells.)
    void other_texts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        const char *const rows[][2] = {
            {"import_data", "no choose path"},  {"import_data", "warning"},
            {"import_data", "bmp not exist"},   {"import_data", "Units must be the same"},
            {"MainWindow", "Main"},             {"MainWindow", "Note"},
            {"MainWindow", "sorry"},            {"UPDATE_CHECK", "update info"},
            {"UPDATE_CHECK", "New Version Avalible"},
            {"UPDATE_CHECK", "There is a newer version avalible for download !\n Please update the app."},
            {"help", "Dialog"},                 {"help", "help"},
            {"help", "about"},                  {"Menu_dialog", "Dialog"},
            {"Menu_dialog", "Upper limit："},   {"Menu_dialog", "Lower limit："},
            {"Menu_dialog", "Please input a valid number"},
            {"Menu_dialog", "customize"},       {"Menu_dialog", "customize(S)"},
            {"Menu_dialog", "contact RPM:"},    {"Menu_dialog", "photo RPM:"},
            {"Menu_dialog", "unit:Pa"},         {"File_oprate", "Dialog"},
            {"print_set", "Dialog"},            {"SAVE_DATA_INDEX", "Dialog"},
            {"SAVE_DATA_INDEX", "No date (record set %1)"}, {"SAVE_DATA_INDEX", "No date (record sets %1 to %2)"},
        };
        for (const auto &r : rows)
            QTest::addRow("%s %s", r[0], r[1]) << QString(r[0]) << QString::fromUtf8(r[1]);
        // The box of an upload cut short, and what is shown of an instrument
        // that does not answer, in every window that uploads.
        for (const char *window : {"KQ174_INTERFACE", "KQ186_INTERFACE", "KQ257_INTERFACE", "KQ278_INTERFACE",
                                   "KQ285_INTERFACE", "KQ291_INTERFACE"})
            for (const char *text : {"Upload cut short", "The upload was cut short: %1 record(s) came, and they are kept.",
                                     "connected, no answer", "Reading lost",
                                     "The instrument did not answer a poll: its reading is lost."})
                QTest::addRow("%s %s", window, text) << QString(window) << QString(text);
    }
    void other_texts()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        const QString zh = QCoreApplication::translate(context.toLatin1().constData(), source.toUtf8().constData());
        QVERIFY2(zh != source, qPrintable(source));
        // Only the unit "Pa" may stay.
        QVERIFY2(!has_latin(QString(zh).remove(QStringLiteral("Pa"))), qPrintable(zh));
    }
};

QTEST_MAIN(tst_chinese_texts)
#include "tst_chinese_texts.moc"
