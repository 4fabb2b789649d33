#include "testkit.h"
#include "common/app_env.h"
#include "common/settings_step.h"
#include "disk_faults.h"

#include <QFile>
#include <QSettings>
#include <QTranslator>
#include <QtTest>
#include <memory>

using settings_step::Language;
// Lets Language be a test-data column and a QFETCH type.
Q_DECLARE_METATYPE(settings_step::Language)

namespace {

// config.ini as a plain text file, for cases QSettings would hide.
void write_file(const testkit::ProgramDir &dir, const QByteArray &text)
{
    QFile f(dir.file("config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Returns "<missing>" for an absent key, so that case stays distinct from a key stored with an
// empty value, as in the "Language empty" row.
QString stored(const testkit::ProgramDir &dir, const QString &key)
{
    QSettings s(dir.file("config.ini"), QSettings::IniFormat);
    return s.contains(key) ? s.value(key).toString() : QStringLiteral("<missing>");
}

}

class tst_settings_step : public QObject
{
    Q_OBJECT
private slots:
    // An absent file, an empty file and an empty general section all give the same defaults:
    // XOVA_softwave true, Port three spaces, Baund 115200, Language EN. A Port already present
    // leaves Baund unwritten. Only exact upper-case "EN" and "CH" load a language, and any other
    // stored value is kept as it is.
    void starting_files_data()
    {
        QTest::addColumn<QByteArray>("file");            // "<none>": no file at all
        QTest::addColumn<QString>("xova");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baund");
        QTest::addColumn<QString>("language");
        QTest::addColumn<Language>("loads");
        QTest::newRow("no file") << QByteArray("<none>") << "true" << "   " << "115200" << "EN" << Language::English;
        QTest::newRow("empty file") << QByteArray() << "true" << "   " << "115200" << "EN" << Language::English;
        QTest::newRow("Port without Baund")
            << QByteArray("[General]\nPort=COM3\n") << "true" << "COM3" << "<missing>" << "EN" << Language::English;
        QTest::newRow("Language CH")
            << QByteArray("[General]\nLanguage=CH\n") << "true" << "   " << "115200" << "CH" << Language::Chinese;
        QTest::newRow("Language DE")
            << QByteArray("[General]\nLanguage=DE\n") << "true" << "   " << "115200" << "DE" << Language::None;
        QTest::newRow("Language lower case ch")
            << QByteArray("[General]\nLanguage=ch\n") << "true" << "   " << "115200" << "ch" << Language::None;
        QTest::newRow("Language empty")
            << QByteArray("[General]\nLanguage=\n") << "true" << "   " << "115200" << "" << Language::None;
        QTest::newRow("XOVA_softwave false kept")
            << QByteArray("[General]\nXOVA_softwave=false\n") << "false" << "   " << "115200" << "EN" << Language::English;
    }
    void starting_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, xova);
        QFETCH(QString, port);
        QFETCH(QString, baund);
        QFETCH(QString, language);
        QFETCH(Language, loads);
        testkit::ProgramDir dir;
        if (file != "<none>")
            write_file(dir, file);
        {
            // The inner scope destroys the settings before the checks below, so its writes are
            // synced to the file they read.
            std::unique_ptr<QSettings> settings(settings_step::open_settings());
            QCOMPARE(settings->fileName(), dir.file("config.ini"));
            QCOMPARE(settings_step::run(*settings), loads);
        }
        QCOMPARE(stored(dir, "XOVA_softwave"), xova);
        QCOMPARE(stored(dir, "Port"), port);
        QCOMPARE(stored(dir, "Baund"), baund);
        QCOMPARE(stored(dir, "Language"), language);
    }

    // The defaults are top-level keys, in the general section of the file.
    void defaults_are_in_the_general_section()
    {
        testkit::ProgramDir dir;
        {
            std::unique_ptr<QSettings> settings(settings_step::open_settings());
            settings_step::run(*settings);
        }
        QFile f(dir.file("config.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        QCOMPARE(lines.first().trimmed(), QByteArray("[General]"));
        // The header plus the four default keys, with no other section.
        QCOMPARE(lines.size(), 5);
    }

    // EN and CH swap. Any other value, including lower case and empty, stays as it is, and a
    // missing key is not created.
    void toggle_data()
    {
        QTest::addColumn<QString>("before");   // "<missing>": no key
        QTest::addColumn<QString>("after");
        QTest::newRow("EN") << "EN" << "CH";
        QTest::newRow("CH") << "CH" << "EN";
        QTest::newRow("DE") << "DE" << "DE";
        QTest::newRow("lower case en") << "en" << "en";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("missing") << "<missing>" << "<missing>";
    }
    void toggle()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        testkit::ProgramDir dir;
        // The "missing" row writes no config, so no Language key exists.
        if (before != QLatin1String("<missing>"))
            dir.write_config({{"Language", before}});
        {
            std::unique_ptr<QSettings> settings(settings_step::open_settings());
            QVERIFY(settings_step::toggle_language(*settings));
        }
        QCOMPARE(stored(dir, "Language"), after);
        // toggled is expected to map a stored value the same way toggle_language changed the file,
        // and to return "<missing>" unchanged.
        QCOMPARE(settings_step::toggled(before), before == QLatin1String("<missing>") ? before : after);
    }

    // In a folder that takes no file, each click tells whether the next
    // start shows the language chosen: what the file on disk holds (the
    // default EN where there is none), not what the settings object says.
    void toggle_in_a_read_only_folder_data()
    {
        QTest::addColumn<QByteArray>("file");   // "<none>": no config.ini
        QTest::addColumn<QList<bool>>("kept");  // per click
        // Starting from EN, the first click asks for CH but the disk still says EN, so it is not
        // kept. The second click returns to EN, which matches the disk, so it is kept.
        QTest::newRow("EN") << QByteArray("[General]\nLanguage=EN\n") << QList<bool>{false, true, false};
        QTest::newRow("CH") << QByteArray("[General]\nLanguage=CH\n") << QList<bool>{false, true};
        // DE is never toggled, so each click matches the file.
        QTest::newRow("DE stays") << QByteArray("[General]\nLanguage=DE\n") << QList<bool>{true, true};
        QTest::newRow("no file") << QByteArray("<none>") << QList<bool>{false, true};
    }
    void toggle_in_a_read_only_folder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<bool>, kept);
        testkit::ProgramDir dir;
        testkit::FaultyFolder folder;
        const bool none = file == "<none>";
        // Without a starting file, an unrelated "other" file is placed in the folder and
        // config.ini never exists.
        QVERIFY2(folder.make(testkit::FaultyFolder::Fault::ReadOnlyFolder, none ? "other" : "config.ini",
                             none ? QByteArray() : file),
                 qPrintable(folder.how()));
        app_env::set_program_dir(folder.path());
        QList<bool> seen;
        {
            std::unique_ptr<QSettings> settings(settings_step::open_settings());
            settings_step::run(*settings);
            for (int click = 0; click < kept.size(); ++click)
                seen << settings_step::toggle_language(*settings);
        }
        settings_step::rearm_warning();
        // Restores the program folder of dir, so later tests use a writable folder again.
        app_env::set_program_dir(dir.path());
        QCOMPARE(seen, kept);
        // The folder must stay untouched: the original bytes, or still no config.ini.
        QCOMPARE(testkit::file_bytes(folder.file("config.ini")), none ? QByteArray() : file);
    }

    void translations_load()
    {
        QTranslator english, chinese, none;
        // A successful load also installs the translator into the application, as the
        // QCoreApplication::translate check below relies on.
        QVERIFY(settings_step::load_translation(english, Language::English));
        QVERIFY(settings_step::load_translation(chinese, Language::Chinese));
        QVERIFY(!settings_step::load_translation(none, Language::None));
        QCOMPARE(chinese.translate("MainWindow", "Set up"), QStringLiteral("设置"));
        // Chinese was installed after English and Qt searches the newest translator first, so the
        // Chinese text wins.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Language"), QStringLiteral("语言"));
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::removeTranslator(&chinese);
        // With both translators removed, translate falls back to the source text.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Language"), QStringLiteral("Language"));
    }
};

QTEST_MAIN(tst_settings_step)
#include "tst_settings_step.moc"
