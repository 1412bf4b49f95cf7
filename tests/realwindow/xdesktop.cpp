/*
 * Starts a private Xvfb server and drives it from tests by running helper programs against its
 * display: xdotool for windows, pointer and keys, xwininfo for geometry, xprop for the
 * window-manager check, and ImageMagick's import for pixels. XServer::start must succeed first;
 * its display string is what a Desktop is built with, and every Desktop call goes through tool,
 * which points the child at that display. Results come back as exit codes and parsed standard
 * output, so any failure turns into false, an empty string or empty pixels.
 */
#include "xdesktop.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace xdesktop {

using namespace std::chrono_literals;
using childprocess::Output;

// With no pixels the share is 0 rather than a division by zero.
double Pixels::inkShare() const {
    if (rgb.empty())
        return 0;
    // A pixel counts as ink when any channel is below 200, so only near-white pixels are left out;
    // 100 pixels with 25 inked give 0.25.
    std::size_t ink = 0;
    // The bound stops at the last whole RGB triple, so stray trailing bytes are never read.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] < 200 || rgb[i + 1] < 200 || rgb[i + 2] < 200)
            ++ink;
    return static_cast<double>(ink) / static_cast<double>(rgb.size() / 3);
}

bool XServer::start(const std::string& logPath, std::string* error) {
    // Xvfb writes its chosen display number to the write end; O_CLOEXEC keeps both ends from
    // leaking into other children, while fds[1] is handed to this child explicitly as the last
    // argument.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    childprocess::Env env = childprocess::currentEnvironment();
    const bool started =
        server_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                       "tcp", "-noreset"},
                      env, logPath, logPath, fds[1]);
    // The parent's copy of the write end must be closed, or read would never see end-of-file if
    // the server died without writing.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        *error = server_.error();
        return false;
    }
    // The server writes its display number once it listens.
    std::string number;
    // Each poll waits at most 200 ms, so the 60-second deadline is checked several times a second.
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        // End-of-file or a read error means the server closed its end, so waiting longer cannot
        // help.
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // Without a full line the number may be partial, so the server is stopped rather than left
    // running on an unknown display.
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb did not report a display number (see " + logPath + ")";
        server_.stop();
        return false;
    }
    // A report of "3\n" becomes ":3".
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

// The timeout defaults to 30 seconds; XAUTHORITY is removed so the helpers do not pick up the
// caller's credentials file for a different server.
Output Desktop::tool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) const {
    childprocess::Env env = childprocess::currentEnvironment();
    env["DISPLAY"] = display_;
    env.erase("XAUTHORITY");
    return childprocess::run(argv, timeout, &env);
}

// xdotool prints one window id per line; blank lines are skipped, so a search that prints nothing
// gives an empty list.
std::vector<std::string> Desktop::windows(const std::string& titleRegex) const {
    const Output o = tool({"xdotool", "search", "--onlyvisible", "--name", titleRegex});
    std::vector<std::string> ids;
    std::istringstream lines(o.out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            ids.push_back(line);
    return ids;
}

// The search is repeated every 50 ms; only the first match is kept, and found stays "" if the
// timeout runs out first.
std::string Desktop::waitForWindow(const std::string& titleRegex, std::chrono::milliseconds timeout) const {
    std::string found;
    childprocess::waitFor(
        [&] {
            const auto ids = windows(titleRegex);
            if (!ids.empty())
                found = ids.front();
            return !found.empty();
        },
        timeout, 50ms);
    return found;
}

bool Desktop::waitForNoWindow(const std::string& titleRegex, std::chrono::milliseconds timeout) const {
    return childprocess::waitFor([&] { return windows(titleRegex).empty(); }, timeout, 50ms);
}

// Reads lines of the form "  Key: value" and keeps the four it needs.
bool Desktop::geometry(const std::string& window, Rect* out) const {
    // xwininfo rather than xdotool's getwindowgeometry: once a window manager has put
    // the window into a frame, xdotool counts the window's place in the frame twice.
    const Output o = tool({"xwininfo", "-id", window});
    if (o.exitCode != 0)
        return false;
    std::istringstream lines(o.out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Leading spaces are trimmed so the key compares against the bare label.
        const auto start = line.find_first_not_of(' ');
        const std::string k = line.substr(start, colon - start);
        const int v = std::atoi(line.c_str() + colon + 1);
        if (k == "Absolute upper-left X")
            out->x = v, ++seen;
        else if (k == "Absolute upper-left Y")
            out->y = v, ++seen;
        else if (k == "Width")
            out->w = v, ++seen;
        else if (k == "Height")
            out->h = v, ++seen;
    }
    // Success needs four recognised lines; on failure some fields of out may already be
    // overwritten.
    return seen == 4;
}

bool Desktop::click(int x, int y) const {
    return tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}).exitCode ==
           0;
}

bool Desktop::focus(const std::string& window) const {
    return tool({"xdotool", "windowfocus", "--sync", window}).exitCode == 0;
}

bool Desktop::activate(const std::string& window) const {
    return tool({"xdotool", "windowactivate", "--sync", window}).exitCode == 0;
}

// Only the first output line is returned, without its newline.
std::string Desktop::activeWindow() const {
    const Output o = tool({"xdotool", "getactivewindow"});
    return o.exitCode == 0 ? o.out.substr(0, o.out.find('\n')) : std::string();
}

std::string Desktop::focusedWindow() const {
    const Output o = tool({"xdotool", "getwindowfocus", "-f"});
    return o.exitCode == 0 ? o.out.substr(0, o.out.find('\n')) : std::string();
}

// The root property names the window manager's check window only when a window manager has set it,
// so the "window id" text is the sign.
bool Desktop::windowManagerRunning() const {
    const Output o = tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return o.exitCode == 0 && o.out.find("window id") != std::string::npos;
}

bool Desktop::key(const std::string& keysym) const { return tool({"xdotool", "key", keysym}).exitCode == 0; }

// Builds seconds with exactly three decimals for xdotool's sleep: 1500 gives "1.500" and 2050
// gives "2.050".
bool Desktop::holdKey(const std::string& keysym, int heldMs) const {
    const std::string seconds = std::to_string(heldMs / 1000) + "." + std::to_string(heldMs % 1000 / 100) +
                                std::to_string(heldMs % 100 / 10) + std::to_string(heldMs % 10);
    return tool({"xdotool", "keydown", keysym, "sleep", seconds, "keyup", keysym}).exitCode == 0;
}

bool Desktop::keyDown(const std::string& keysym) const {
    return tool({"xdotool", "keydown", keysym}).exitCode == 0;
}

bool Desktop::keyUp(const std::string& keysym) const {
    return tool({"xdotool", "keyup", keysym}).exitCode == 0;
}

// The delay goes to xdotool, which then presses the keysyms in the given order.
bool Desktop::keys(const std::vector<std::string>& keysyms, int delayMs) const {
    std::vector<std::string> argv{"xdotool", "key", "--delay", std::to_string(delayMs)};
    argv.insert(argv.end(), keysyms.begin(), keysyms.end());
    return tool(argv).exitCode == 0;
}

bool Desktop::mouseMove(int x, int y) const {
    return tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).exitCode == 0;
}

bool Desktop::type(const std::string& text) const {
    return tool({"xdotool", "type", "--delay", "20", text}).exitCode == 0;
}

// Crops the root window to a "WxH+X+Y" geometry, such as 100x50+10+20, and asks for raw 8-bit RGB
// on standard output.
Pixels Desktop::grab(const Rect& a) const {
    Pixels p;
    p.area = a;
    const std::string geometry =
        std::to_string(a.w) + "x" + std::to_string(a.h) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y);
    const Output o = tool({"/usr/bin/import", "-window", "root", "-crop", geometry, "-depth", "8", "rgb:-"});
    // The byte count must equal w*h*3, 15000 for 100x50, otherwise the result stays empty so that
    // a short or failed capture never looks like pixels.
    if (o.exitCode == 0 && o.out.size() == static_cast<std::size_t>(a.w) * a.h * 3)
        p.rgb.assign(o.out.begin(), o.out.end());
    return p;
}

bool Desktop::screenshot(const std::string& pngPath) const {
    return tool({"/usr/bin/import", "-window", "root", pngPath}).exitCode == 0;
}

} // namespace xdesktop
