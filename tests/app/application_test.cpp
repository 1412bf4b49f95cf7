// The application object, the start-up routine, the exit clean-up and the file types.
#include "app/application.h"
#include "app/filetypes.h"
#include "app/menubar.h"
#include "app/resources.h"
#include "printers.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The running application cast to App; null if it is not an App, which the first test asserts
// against.
App* app() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

// The preferences file lives in $XDG_CONFIG_HOME/pest, as the README tells the user.
TEST(Application, KeepsItsConfigurationInThePestFolder) {
    ASSERT_NE(app(), nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("pest"));
    QTemporaryDir home;
    // The old value is saved so it can be put back afterwards, or unset if it was unset, leaving
    // later tests the same environment.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
              QDir(home.path()).filePath(QStringLiteral("pest")));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(Application, StartUpMakesFileTypesAndMenuBarBeforeTheDefaultView) {
    int views = 0;
    // The callback stands for opening the default view: it must run exactly once, and by then the
    // menu bar and the file types must already exist.
    const int result = _Startup(*app(), [&] {
        ++views;
        EXPECT_EQ(app()->menuBar(), MenuBar1::instance());
        EXPECT_EQ(FileTypes::instance().pText.name, QStringLiteral("text"));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(views, 1);
    EXPECT_EQ(app()->menuBar(), MenuBar1::instance());
}

// After the event loop: the cached sounds and the menu bar are released; nothing
// that is asked for afterwards points at a released object.
TEST(Application, ExitCleanupReleasesSoundsAndMenuBar) {
    resources::resetCache();
    // The folder points at the source resources so that s0 loads a real sound; cache and folder
    // are reset at the end so later tests start empty.
    resources::setFolder(QStringLiteral(PEST_SOURCE_RESOURCES));
    ASSERT_NE(resources::s0(), nullptr);
    _Startup(*app(), [] {});
    // A QPointer turns null when its object is deleted, which is how the test sees that
    // exitCleanup released the menu bar.
    QPointer<MenuBar1> bar = MenuBar1::instance();
    exitCleanup();
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(app()->menuBar(), nullptr);
    EXPECT_EQ(resources::s0(), nullptr);
    resources::resetCache();
    resources::setFolder(QString());
}

struct TypeCase {
    const FileType* type;
    const char* name;
    QStringList extensions;
    const char* macType;
    const char* macCreator;
    const char* filter;
};

TEST(FileTypes, HoldTextAndRtf) {
    const FileTypes& t = FileTypes::instance();
    // Also checks that instance hands back the same object on each call.
    EXPECT_EQ(&FileTypes::instance(), &t);
    // The plain text type has no extensions, so its dialog filter ends in "(*)".
    const TypeCase cases[] = {
        {&t.pText, "text", {}, "TEXT", "R*ch", "text (*)"},
        {&t.pApplicationRtf,
         "application/rtf",
         {QStringLiteral(".rtf")},
         "TEXT",
         "MSWD",
         "application/rtf (*.rtf)"},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(c.type->name, QString::fromLatin1(c.name));
        EXPECT_EQ(c.type->extensions, c.extensions) << c.name;
        EXPECT_EQ(c.type->macType, QString::fromLatin1(c.macType)) << c.name;
        EXPECT_EQ(c.type->macCreator, QString::fromLatin1(c.macCreator)) << c.name;
        EXPECT_EQ(c.type->dialogFilter(), QString::fromLatin1(c.filter)) << c.name;
    }
}

} // namespace
