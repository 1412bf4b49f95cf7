// The whole tool as an operator uses it: its own X server, an empty home folder, and
// nothing but real pointer clicks and key presses. Results are read only from what the
// tool shows on the screen and from the files it saves; the rows the report must hold
// are written out in checkedruns.h.
//
// Options: --binary PATH (the tool to start) and --artefacts DIR (screenshots and the
// tool's output, kept for a look after a failure).
#include "checkedruns.h"
#include "childprocess.h"
#include "xdesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using childprocess::waitFor;
using xdesktop::Pixels;
using xdesktop::Rect;

std::string gBinary;
std::string gArtefacts;

const char* const kMainTitle = "^Adaptive PEST Procedure $";
const char* const kPrefsTitle = "^Preferences$";
const char* const kKeyTitle = "^Select a key$";
const char* const kOutputTitle = "^Output$";
const char* const kSaveTitle = "^Save As$";

constexpr int kContentWidth = 789;
constexpr int kContentHeight = 602;

// Places inside the main window's content, the preferences window and the output window.
constexpr Rect kStart{424, 206, 143, 48};
constexpr Rect kReset{587, 205, 80, 20};
constexpr Rect kPrintSave{681, 205, 80, 20};
constexpr Rect kPrefs{587, 234, 80, 20};
constexpr Rect kQuit{681, 233, 80, 20};
constexpr Rect kGraph{15, 13, 378, 198};
constexpr Rect kHistory{15, 243, 378, 260};
constexpr Rect kBigNumber{467, 443, 260, 166};
constexpr Rect kPrefsOk{464, 304, 69, 20};
constexpr Rect kSuccessKeyButton{289, 43, 228, 22};
constexpr Rect kFailKeyButton{289, 191, 228, 22};
constexpr Rect kOutputSave{562, 46, 69, 20};
constexpr Rect kOutputClose{562, 78, 69, 20};

const std::string kFirstPrefs = "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t1\t0\t0\t0\tENDOFFILE";
const std::string kNewKeyPrefs = "PESTPREFS\t0\t100\t100\t13\t102\t0\t0\t1\t0\t0\t0\tENDOFFILE";

// What a method-1 run with these answers must leave in the history, newest row first:
// the rows written out for that run, or a failure when none are.
std::string expectedHistory(const std::vector<int>& answers) {
    std::string keys;
    for (int a : answers)
        keys += a ? 'y' : 'n';
    for (const checkedruns::Run& run : checkedruns::kRuns)
        if (keys == run.answers)
            return run.rows;
    ADD_FAILURE() << "no rows are written out for the answers " << keys;
    return {};
}

// The end of a method-1 report, from the strategy line on: every byte is fixed by the
// history.
std::string expectedReportTail(const std::vector<int>& answers) {
    return "Maximum-Liklihood Strategy:\r"
           "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION\r\r"
           "HISTORY:\r"
           "#   SETTING TMSIE  LCI     UCI\r" +
           expectedHistory(answers) + "\r";
}

std::string visible(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

Rect centreOf(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2, 0, 0}; }

class OperatorSession : public ::testing::Test {
protected:
    childprocess::TempDir temp{"pest-realwindow"};
    xdesktop::XServer x;
    std::unique_ptr<xdesktop::Desktop> desk;
    childprocess::Child tool;
    std::string marker;
    std::string home;
    std::string toolLog;
    std::string mainWindow;
    Rect content; // the main window's content area on the screen

    void SetUp() override {
        ASSERT_FALSE(temp.path().empty());
        ASSERT_FALSE(gBinary.empty()) << "--binary is required";
        mkdir(gArtefacts.c_str(), 0755);
        toolLog = gArtefacts + "/pest-output.txt";
        std::string error;
        ASSERT_TRUE(x.start(gArtefacts + "/xvfb.log", &error)) << error;
        desk = std::make_unique<xdesktop::Desktop>(x.display());
        home = temp.file("home");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        marker = temp.path();
    }

    void TearDown() override {
        if (HasFailure() && desk) {
            desk->screenshot(gArtefacts + "/at-failure.png");
            std::cerr << "--- the tool's output (" << toolLog << "):\n"
                      << childprocess::readFile(toolLog) << "--- a screenshot is in " << gArtefacts
                      << "/at-failure.png\n";
        }
        tool.stop();
        x.stop();
    }

    Rect onScreen(const Rect& origin, const Rect& r) const { return {origin.x + r.x, origin.y + r.y, r.w, r.h}; }

    void clickAt(const Rect& origin, const Rect& control) {
        const Rect c = centreOf(control);
        ASSERT_TRUE(desk->click(origin.x + c.x, origin.y + c.y));
    }

    Pixels grab(const Rect& inContent) const { return desk->grab(onScreen(content, inContent)); }

    // The region once it has stopped changing: two grabs in a row that agree.
    Pixels settled(const Rect& inContent) const {
        Pixels last = grab(inContent);
        waitFor(
            [&] {
                Pixels now = grab(inContent);
                const bool same = !now.empty() && now == last;
                last = std::move(now);
                return same;
            },
            30s, 100ms);
        return last;
    }

    bool changes(const Rect& inContent, const Pixels& from, std::chrono::milliseconds timeout) const {
        return waitFor(
            [&] {
                const Pixels now = grab(inContent);
                return !now.empty() && now != from;
            },
            timeout, 50ms);
    }

    // Presses a key in the main window, as often as needed, until the history shows a
    // new row. A key that lands in the half-second wait after the previous answer is
    // dropped by the tool, so a press without effect is repeated.
    void answer(const std::string& keysym) {
        const Pixels before = settled(kHistory);
        ASSERT_FALSE(before.empty());
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(desk->focus(mainWindow));
            ASSERT_TRUE(desk->key(keysym));
            if (changes(kHistory, before, 1500ms)) {
                // Let the half-second wait pass before anyone presses the next key.
                std::this_thread::sleep_for(600ms);
                return;
            }
        }
        FAIL() << "the key " << keysym << " brought no new history row within a minute";
    }

    // A key that must not answer: the history stays as it is.
    void nonAnswer(const std::string& keysym) {
        const Pixels before = settled(kHistory);
        ASSERT_TRUE(desk->focus(mainWindow));
        ASSERT_TRUE(desk->key(keysym));
        EXPECT_FALSE(changes(kHistory, before, 1500ms)) << "the key " << keysym << " was taken as an answer";
        std::this_thread::sleep_for(600ms);
    }

    // Clicks a main-window button and waits for its effect on a region.
    void pressAndWatch(const Rect& button, const Rect& region, const char* what) {
        const Pixels before = settled(region);
        ASSERT_NO_FATAL_FAILURE(clickAt(content, button));
        ASSERT_TRUE(changes(region, before, 60s)) << what << " showed no effect";
    }

    std::string configPrefs() const { return home + "/.config/pest/PREFS"; }

    // Every file called PREFS under the home folder.
    std::vector<std::string> prefsFiles() const {
        const auto o = childprocess::run({"find", home, "-name", "PREFS", "-type", "f"});
        std::vector<std::string> files;
        std::istringstream lines(o.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                files.push_back(line);
        return files;
    }

    void startTool() {
        childprocess::Env env = childprocess::currentEnvironment();
        // A bare X session: no desktop whose theme would bring its own file dialog.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "SESSION_MANAGER",
                                 "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"})
            env.erase(name);
        const std::string runtime = temp.file("runtime");
        mkdir(runtime.c_str(), 0700);
        env["HOME"] = home;
        env["XDG_RUNTIME_DIR"] = runtime;
        env["DISPLAY"] = x.display();
        env["QT_QPA_PLATFORM"] = "xcb";
        // No audio server here: the tool must work without one, and must not start one.
        env["PULSE_SERVER"] = "unix:" + temp.file("no-audio-server");
        env["PEST_REALWINDOW_RUN"] = marker;
        launched = std::chrono::steady_clock::now();
        ASSERT_TRUE(tool.start({gBinary}, env, toolLog, toolLog)) << tool.error();
    }
    std::chrono::steady_clock::time_point launched;

    // Step 1: the main window, then by itself the preferences window; OK writes the file.
    void firstStart() {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> mainSeen, prefsSeen;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!mainSeen && !desk->windows(kMainTitle).empty())
                    mainSeen = Clock::now();
                if (!prefsSeen && !desk->windows(kPrefsTitle).empty())
                    prefsSeen = Clock::now();
                return mainSeen && prefsSeen;
            },
            60s, 20ms))
            << "main window seen: " << mainSeen.has_value() << ", Preferences seen: " << prefsSeen.has_value();
        ASSERT_TRUE(tool.running());
        EXPECT_LE(*mainSeen, *prefsSeen) << "Preferences came before the main window";
        const auto sinceLaunch = std::chrono::duration_cast<std::chrono::milliseconds>(*prefsSeen - launched);
        const auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(*prefsSeen - *mainSeen);
        std::cout << "Preferences appeared " << sinceMain.count() << " ms after the main window ("
                  << sinceLaunch.count() << " ms after launch)\n";
        // The preferences are read by a one-second timer started as the window opens.
        EXPECT_GE(sinceLaunch.count(), 900) << "Preferences came too early to be the one-second read";

        mainWindow = desk->windows(kMainTitle).front();
        Rect g;
        ASSERT_TRUE(desk->geometry(mainWindow, &g));
        ASSERT_EQ(g.w, kContentWidth) << "the main window's content is not its usual width";
        ASSERT_GE(g.h, kContentHeight);
        // The menu bar sits above the content.
        content = {g.x, g.y + g.h - kContentHeight, kContentWidth, kContentHeight};

        const std::string prefs = desk->windows(kPrefsTitle).front();
        Rect p;
        ASSERT_TRUE(desk->geometry(prefs, &p));
        ASSERT_NO_FATAL_FAILURE(clickAt(p, kPrefsOk));
        ASSERT_TRUE(desk->waitForNoWindow(kPrefsTitle, 60s)) << "OK did not close Preferences";

        const auto files = prefsFiles();
        ASSERT_EQ(files.size(), 1u) << "one PREFS file under the empty home";
        EXPECT_EQ(files.front(), configPrefs()) << "PREFS is not where the per-user configuration folder has it";
        prefsPath = files.front();
        EXPECT_EQ(visible(childprocess::readFile(prefsPath)), visible(kFirstPrefs));

        // The start picture in the graph area shows that the copy found its resources.
        const Pixels graph = settled(kGraph);
        EXPECT_GT(graph.inkShare(), 0.02) << "the graph area is blank: no start picture, resources not found";
    }
    std::string prefsPath;

    // Step 2: START with method 1 and the operator run of checkedruns.h, key by key.
    void runWithSimulatedSubject() {
        ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
        for (const char* key = checkedruns::kOperatorRun.answers; *key; ++key) {
            const int r = *key == 'y' ? 1 : 0;
            ASSERT_NO_FATAL_FAILURE(answer(r ? "y" : "n")) << "answer " << answers.size() + 1;
            answers.push_back(r);
        }
        desk->screenshot(gArtefacts + "/after-answers.png");
    }
    std::vector<int> answers;

    // Step 3: Print/Save, Save, a path typed into the save dialog. Returns the bytes.
    void saveReport(const std::string& path, std::string* saved) {
        ASSERT_NO_FATAL_FAILURE(clickAt(content, kPrintSave));
        const std::string output = desk->waitForWindow(kOutputTitle, 60s);
        ASSERT_FALSE(output.empty()) << "Print/Save opened no Output window";
        Rect o;
        ASSERT_TRUE(desk->geometry(output, &o));
        ASSERT_NO_FATAL_FAILURE(clickAt(o, kOutputSave));
        const std::string dialog = desk->waitForWindow(kSaveTitle, 60s);
        ASSERT_FALSE(dialog.empty()) << "Save opened no save dialog";
        ASSERT_TRUE(desk->focus(dialog));
        ASSERT_TRUE(desk->key("ctrl+a"));
        ASSERT_TRUE(desk->type(path));
        ASSERT_TRUE(desk->key("Return"));
        ASSERT_TRUE(desk->waitForNoWindow(kSaveTitle, 60s)) << "the save dialog stayed open";
        ASSERT_TRUE(waitFor([&] { return childprocess::fileExists(path); }, 60s)) << path << " was not saved";
        *saved = childprocess::readFile(path);
        // Out of the way of the history, which it partly covers.
        ASSERT_NO_FATAL_FAILURE(clickAt(o, kOutputClose));
        ASSERT_TRUE(desk->waitForNoWindow(kOutputTitle, 60s)) << "Close left the Output window open";
    }

    void expectReport(const std::string& saved, const std::vector<int>& given) {
        const std::string tail = expectedReportTail(given);
        const auto at = saved.find("Maximum-Liklihood Strategy:");
        ASSERT_NE(at, std::string::npos) << visible(saved);
        EXPECT_EQ(visible(saved.substr(at)), visible(tail));
        EXPECT_EQ(saved.substr(at), tail) << "the saved report differs from the rows written out for the run";
        EXPECT_EQ(saved.find('\n'), std::string::npos) << "report lines end with CR alone";
    }

    // In the open Preferences window at `prefs`, clicks a key button and answers "Select
    // a key" with a real press of `keysym`, which must close it.
    void chooseKey(const Rect& prefs, const Rect& button, const char* keysym) {
        ASSERT_NO_FATAL_FAILURE(clickAt(prefs, button));
        const std::string capture = desk->waitForWindow(kKeyTitle, 60s);
        ASSERT_FALSE(capture.empty()) << "no key-capture dialog";
        ASSERT_TRUE(desk->focus(capture));
        ASSERT_TRUE(desk->key(keysym));
        ASSERT_TRUE(desk->waitForNoWindow(kKeyTitle, 60s)) << keysym << " did not close the dialog";
    }

    // Step 5: new keys chosen with real key presses; the new keys answer, the old do not.
    void newKeys() {
        ASSERT_NO_FATAL_FAILURE(clickAt(content, kPrefs));
        const std::string prefs = desk->waitForWindow(kPrefsTitle, 60s);
        ASSERT_FALSE(prefs.empty()) << "Prefs opened no Preferences window";
        Rect p;
        ASSERT_TRUE(desk->geometry(prefs, &p));
        const std::pair<Rect, const char*> choices[] = {{kSuccessKeyButton, "Return"}, {kFailKeyButton, "f"}};
        for (const auto& [button, keysym] : choices)
            ASSERT_NO_FATAL_FAILURE(chooseKey(p, button, keysym));
        ASSERT_NO_FATAL_FAILURE(clickAt(p, kPrefsOk));
        ASSERT_TRUE(desk->waitForNoWindow(kPrefsTitle, 60s));
        EXPECT_EQ(visible(childprocess::readFile(prefsPath)), visible(kNewKeyPrefs));

        // START is locked during a run: Reset first.
        ASSERT_NO_FATAL_FAILURE(pressAndWatch(kReset, kBigNumber, "Reset"));
        ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
        ASSERT_NO_FATAL_FAILURE(nonAnswer("y"));
        ASSERT_NO_FATAL_FAILURE(answer("Return"));
        ASSERT_NO_FATAL_FAILURE(nonAnswer("n"));
        ASSERT_NO_FATAL_FAILURE(answer("f"));
    }

    // Step 6: Quit ends the process, and nothing it started lives on.
    void quit() {
        ASSERT_NO_FATAL_FAILURE(clickAt(content, kQuit));
        const auto status = tool.wait(60s);
        ASSERT_TRUE(status.has_value()) << "the tool still runs a minute after Quit";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        const auto left = childprocess::processesWithEnvironment("PEST_REALWINDOW_RUN", marker);
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the tool still run, the first "
                                  << (left.empty() ? 0 : left.front());
    }
};

TEST_F(OperatorSession, FirstStartRunReportNewKeysQuit) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(runWithSimulatedSubject());

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("report.txt"), &saved));
    ASSERT_NO_FATAL_FAILURE(expectReport(saved, answers));

    ASSERT_NO_FATAL_FAILURE(newKeys());
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("new-keys.txt"), &saved));
    ASSERT_NO_FATAL_FAILURE(expectReport(saved, {1, 0}));

    ASSERT_NO_FATAL_FAILURE(quit());
}

// The keyboard as laboratories use it: keys that bounce or come twice in quick
// succession, and foot switches and clickers that send keys without text.
class KeyboardSession : public OperatorSession {
protected:
    static constexpr Rect kSuccessAllBox{289, 74, 16, 19}; // the box of "OR use all other keys"

    // The answers in a saved report's history, oldest first: 1 for a success, 0 for a failure.
    static std::vector<int> responsesIn(const std::string& report) {
        const std::string header = "HISTORY:\r#   SETTING TMSIE  LCI     UCI\r";
        std::vector<int> responses;
        const auto at = report.find(header);
        if (at == std::string::npos)
            return responses;
        std::istringstream rows(report.substr(at + header.size()));
        for (std::string row; std::getline(rows, row, '\r') && row.size() > 15;)
            responses.insert(responses.begin(), row.compare(12, 3, "1.0") == 0 ? 1 : 0);
        return responses;
    }

    std::string prefsWindow() {
        EXPECT_NO_FATAL_FAILURE(clickAt(content, kPrefs));
        return desk->waitForWindow(kPrefsTitle, 60s);
    }

    void closePrefsWithOk(const std::string& prefs) {
        Rect p;
        ASSERT_TRUE(desk->geometry(prefs, &p));
        ASSERT_NO_FATAL_FAILURE(clickAt(p, kPrefsOk));
        ASSERT_TRUE(desk->waitForNoWindow(kPrefsTitle, 60s)) << "OK did not close Preferences";
    }
};

TEST_F(KeyboardSession, ASecondPressDuringTheWaitNeverBecomesAnAnswer) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));

    // A key that bounces: two presses 100 ms apart, the second inside the half-second wait.
    const Pixels before = settled(kHistory);
    ASSERT_TRUE(desk->focus(mainWindow));
    ASSERT_TRUE(desk->keys({"y", "y"}, 100));
    ASSERT_TRUE(changes(kHistory, before, 60s)) << "the first press brought no history row";
    // Events of every kind after the wait must not bring the second press in as an answer.
    const Rect graph = onScreen(content, centreOf(kGraph));
    ASSERT_TRUE(desk->mouseMove(graph.x, graph.y));
    ASSERT_TRUE(desk->mouseMove(graph.x + 40, graph.y + 20));
    ASSERT_NO_FATAL_FAILURE(nonAnswer("x"));
    // A press well after the wait is the next answer.
    ASSERT_NO_FATAL_FAILURE(answer("n"));

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("bounce.txt"), &saved));
    EXPECT_EQ(responsesIn(saved), (std::vector<int>{1, 0})) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(KeyboardSession, KeysWithoutTextAnswerAndAreCaptured) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());

    // Every key but the failure key is a success.
    std::string prefs = prefsWindow();
    ASSERT_FALSE(prefs.empty()) << "Prefs opened no Preferences window";
    Rect p;
    ASSERT_TRUE(desk->geometry(prefs, &p));
    ASSERT_NO_FATAL_FAILURE(clickAt(p, kSuccessAllBox));
    ASSERT_NO_FATAL_FAILURE(closePrefsWithOk(prefs));
    EXPECT_EQ(visible(childprocess::readFile(prefsPath)),
              visible("PESTPREFS\t0\t100\t100\t121\t110\t1\t0\t1\t0\t0\t0\tENDOFFILE"));

    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
    ASSERT_NO_FATAL_FAILURE(answer("Next")); // Page Down
    ASSERT_NO_FATAL_FAILURE(answer("F5"));
    ASSERT_NO_FATAL_FAILURE(answer("n"));

    // Page Up chosen as the success key in "Select a key".
    prefs = prefsWindow();
    ASSERT_FALSE(prefs.empty()) << "Prefs opened no Preferences window";
    ASSERT_TRUE(desk->geometry(prefs, &p));
    ASSERT_NO_FATAL_FAILURE(chooseKey(p, kSuccessKeyButton, "Prior")); // Page Up
    ASSERT_NO_FATAL_FAILURE(closePrefsWithOk(prefs));
    EXPECT_EQ(visible(childprocess::readFile(prefsPath)),
              visible("PESTPREFS\t0\t100\t100\t11\t110\t1\t0\t1\t0\t0\t0\tENDOFFILE"));

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("keys-without-text.txt"), &saved));
    EXPECT_EQ(responsesIn(saved), (std::vector<int>{1, 1, 0})) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

// A finger resting on a key, or a foot switch held down: the server repeats the key
// while it is down, as a release and a press that share one time stamp, and Qt does
// not flag every such press as a repeat. However the repeats arrive, the key is one
// answer. The fault this guards against came and went, so the hold is tried several
// times in one run.
TEST_F(KeyboardSession, AKeyHeldDownIsOneAnswer) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));

    constexpr int kTrials = 6;
    std::vector<int> expected;
    for (int trial = 1; trial <= kTrials; ++trial) {
        const Pixels before = settled(kHistory);
        ASSERT_TRUE(desk->focus(mainWindow));
        ASSERT_TRUE(desk->holdKey("y", 2500));
        ASSERT_TRUE(changes(kHistory, before, 60s)) << "holding y brought no history row, trial " << trial;
        ASSERT_NO_FATAL_FAILURE(answer("n")) << "trial " << trial;
        expected.insert(expected.end(), {1, 0});
    }

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("held.txt"), &saved));
    const std::vector<int> given = responsesIn(saved);
    // Each trial is the answers up to and including its failure.
    int trials = 0, wrong = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i] != 0)
            continue;
        ++trials;
        if (i - from != 1)
            ++wrong;
        from = i + 1;
    }
    std::cout << "held-key trials with other than one answer for the held key: " << wrong << " of " << trials
              << "\n";
    EXPECT_EQ(given, expected) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

// Caps Lock turns the text of n into "N". With every other key a success, that must
// not make the failure key a success; a held key without text is one answer too.
TEST_F(KeyboardSession, CapsLockNeverTurnsTheFailureKeyIntoASuccess) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());

    const std::string prefs = prefsWindow();
    ASSERT_FALSE(prefs.empty()) << "Prefs opened no Preferences window";
    Rect p;
    ASSERT_TRUE(desk->geometry(prefs, &p));
    ASSERT_NO_FATAL_FAILURE(clickAt(p, kSuccessAllBox));
    ASSERT_NO_FATAL_FAILURE(closePrefsWithOk(prefs));
    EXPECT_EQ(visible(childprocess::readFile(prefsPath)),
              visible("PESTPREFS\t0\t100\t100\t121\t110\t1\t0\t1\t0\t0\t0\tENDOFFILE"));

    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
    const Pixels before = settled(kHistory);
    ASSERT_TRUE(desk->focus(mainWindow));
    ASSERT_TRUE(desk->holdKey("Next", 2500)); // Page Down
    ASSERT_TRUE(changes(kHistory, before, 60s)) << "holding Page Down brought no history row";
    ASSERT_NO_FATAL_FAILURE(answer("n"));
    ASSERT_NO_FATAL_FAILURE(nonAnswer("Caps_Lock"));
    ASSERT_NO_FATAL_FAILURE(answer("n"));

    // Chosen under Caps Lock, the failure key is kept as typed: N. Lower case n is
    // still the failure key.
    const std::string again = prefsWindow();
    ASSERT_FALSE(again.empty()) << "Prefs opened no Preferences window";
    ASSERT_TRUE(desk->geometry(again, &p));
    ASSERT_NO_FATAL_FAILURE(chooseKey(p, kFailKeyButton, "n"));
    ASSERT_NO_FATAL_FAILURE(closePrefsWithOk(again));
    EXPECT_EQ(visible(childprocess::readFile(prefsPath)),
              visible("PESTPREFS\t0\t100\t100\t121\t78\t1\t0\t1\t0\t0\t0\tENDOFFILE"));
    ASSERT_NO_FATAL_FAILURE(nonAnswer("Caps_Lock"));
    ASSERT_NO_FATAL_FAILURE(answer("n"));

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("caps-lock.txt"), &saved));
    EXPECT_EQ(responsesIn(saved), (std::vector<int>{1, 0, 0, 0})) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

// Whether a program of that name is on PATH.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The desktop as operators have it: a window manager that frames the windows and gives
// the keyboard to the window picked, and another program's window beside the tool, to
// which the keyboard may go in the middle of a run.
class WindowManagerSession : public KeyboardSession {
  protected:
    static constexpr const char* kOtherTitle = "^Another program$";
    childprocess::Child windowManager;
    childprocess::Child otherProgram;
    std::string other; // the other program's window

    void SetUp() override {
        if (!onPath("metacity"))
            GTEST_SKIP()
                << "metacity is not installed (tools/deps.sh installs it): no window manager to run under";
        if (!onPath("xmessage"))
            GTEST_SKIP()
                << "xmessage is not installed (x11-utils; tools/deps.sh installs it): no other program";
        ASSERT_NO_FATAL_FAILURE(KeyboardSession::SetUp());
        const std::string desktopHome = temp.file("desktop-home");
        ASSERT_EQ(mkdir(desktopHome.c_str(), 0700), 0);
        childprocess::Env env = childprocess::currentEnvironment();
        for (const char* name :
             {"XAUTHORITY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS",
              "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.erase(name);
        env["HOME"] = desktopHome;
        env["XDG_RUNTIME_DIR"] = desktopHome;
        env["DISPLAY"] = x.display();
        const std::string wmLog = gArtefacts + "/metacity.log";
        ASSERT_TRUE(windowManager.start({"metacity", "--sm-disable"}, env, wmLog, wmLog))
            << windowManager.error();
        ASSERT_TRUE(waitFor([&] { return desk->windowManagerRunning(); }, 60s))
            << "metacity did not take over the display (see " << wmLog << ")";
        // In the bottom right corner, clear of the tool's windows.
        const std::string otherLog = gArtefacts + "/xmessage.log";
        ASSERT_TRUE(otherProgram.start(
            {"xmessage", "-title", "Another program", "-geometry", "-0-0", "Another program's window"}, env,
            otherLog, otherLog))
            << otherProgram.error();
        other = desk->waitForWindow(kOtherTitle, 60s);
        ASSERT_FALSE(other.empty()) << "xmessage showed no window (see " << otherLog << ")";
    }

    void TearDown() override {
        KeyboardSession::TearDown();
        otherProgram.stop();
        windowManager.stop();
    }

    // Picks a window as the operator does, through the window manager, and waits until
    // it has the keyboard.
    void switchTo(const std::string& window) {
        ASSERT_TRUE(desk->activate(window)) << "the window manager did not activate " << window;
        ASSERT_TRUE(
            waitFor([&] { return desk->activeWindow() == window && desk->focusedWindow() == window; }, 30s))
            << "wanted the keyboard in " << window << ", but the active window is " << desk->activeWindow()
            << " and the keyboard is in " << desk->focusedWindow();
    }

    void expectKeyboardIn(const std::string& window, const char* when) {
        EXPECT_EQ(desk->focusedWindow(), window) << "the keyboard is not where it should be " << when;
    }
};

// A finger still on the key as the operator moves to another program, and lifted
// there: the tool never sees the key let go. The next press back in the tool is a new
// answer all the same.
TEST_F(WindowManagerSession, AKeyLetGoInAnotherProgramNeverCostsTheNextAnswer) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
    ASSERT_NO_FATAL_FAILURE(switchTo(mainWindow));

    // y held in the tool, past the server's repeat delay: one answer.
    Pixels before = settled(kHistory);
    ASSERT_TRUE(desk->keyDown("y"));
    ASSERT_TRUE(changes(kHistory, before, 60s)) << "holding y brought no history row";
    std::this_thread::sleep_for(1s); // still held; the server repeats it meanwhile
    ASSERT_NO_FATAL_FAILURE(switchTo(other));
    expectKeyboardIn(other, "before y is let go");
    ASSERT_TRUE(desk->keyUp("y"));
    expectKeyboardIn(other, "after y was let go");
    ASSERT_NO_FATAL_FAILURE(switchTo(mainWindow));

    // One press, a second and more after the held key's answer showed, so well past
    // its half-second wait: it must answer by itself, not only once pressed again.
    before = settled(kHistory);
    ASSERT_TRUE(desk->key("y"));
    EXPECT_TRUE(changes(kHistory, before, 20s))
        << "the first press of y back in the tool brought no history row";
    ASSERT_NO_FATAL_FAILURE(answer("y"));

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("let-go-elsewhere.txt"), &saved));
    EXPECT_EQ(responsesIn(saved), (std::vector<int>{1, 1, 1})) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

// A key pressed in another program and still held as the keyboard comes to the tool:
// the tool sees only the server's repeats of it, never its press, so it is no answer.
// Once it is let go in the tool, the failure key answers, and so does the held key
// pressed anew.
TEST_F(WindowManagerSession, AKeyHeldAsTheKeyboardComesToTheToolIsNoAnswer) {
    ASSERT_NO_FATAL_FAILURE(startTool());
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(pressAndWatch(kStart, kBigNumber, "START"));
    ASSERT_NO_FATAL_FAILURE(switchTo(mainWindow));
    const Pixels before = settled(kHistory);

    ASSERT_NO_FATAL_FAILURE(switchTo(other));
    ASSERT_TRUE(desk->keyDown("y"));
    expectKeyboardIn(other, "as y was pressed");
    ASSERT_NO_FATAL_FAILURE(switchTo(mainWindow));
    std::this_thread::sleep_for(1500ms); // still held: its repeats now come to the tool
    expectKeyboardIn(mainWindow, "before y is let go");
    ASSERT_TRUE(desk->keyUp("y"));
    EXPECT_FALSE(changes(kHistory, before, 1500ms)) << "y held into the tool was taken as an answer";

    ASSERT_NO_FATAL_FAILURE(answer("n"));
    ASSERT_NO_FATAL_FAILURE(answer("y"));

    std::string saved;
    ASSERT_NO_FATAL_FAILURE(saveReport(temp.file("held-into-the-tool.txt"), &saved));
    EXPECT_EQ(responsesIn(saved), (std::vector<int>{0, 1})) << visible(saved);
    ASSERT_NO_FATAL_FAILURE(quit());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--binary") == 0)
            gBinary = argv[++i];
        else if (std::strcmp(argv[i], "--artefacts") == 0)
            gArtefacts = argv[++i];
    }
    if (gArtefacts.empty())
        gArtefacts = "realwindow-artefacts";
    return RUN_ALL_TESTS();
}
