// A private X server (Xvfb) and the operator's hands and eyes on it: real pointer and
// keyboard events through xdotool, and pixels read back with ImageMagick's import.
#pragma once

#include "childprocess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xdesktop {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Raw 8-bit RGB pixels of a screen region, row by row.
struct Pixels {
    Rect area;
    std::vector<std::uint8_t> rgb;
    bool operator==(const Pixels& o) const { return rgb == o.rgb; }
    bool operator!=(const Pixels& o) const { return !(*this == o); }
    bool empty() const { return rgb.empty(); }
    // Share of pixels that are not (nearly) white.
    double inkShare() const;
};

class XServer {
public:
    // Starts Xvfb on the first free display number (the server picks it itself, so
    // that tests running side by side never share a display).
    bool start(const std::string& logPath, std::string* error);
    void stop() { server_.stop(); }
    const std::string& display() const { return display_; }
    bool running() { return server_.running(); }

private:
    childprocess::Child server_;
    std::string display_;
};

// Every call runs a helper program against `display`; failures are reported by the
// return value, never thrown.
class Desktop {
public:
    explicit Desktop(std::string display) : display_(std::move(display)) {}

    // Visible top-level windows whose title matches the extended regular expression.
    std::vector<std::string> windows(const std::string& titleRegex) const;
    // The first such window, waiting up to `timeout` for it to be shown; "" if none.
    std::string waitForWindow(const std::string& titleRegex, std::chrono::milliseconds timeout) const;
    // Waits until no visible window matches.
    bool waitForNoWindow(const std::string& titleRegex, std::chrono::milliseconds timeout) const;
    // The window's own area on the screen, without the frame a window manager may
    // put around it.
    bool geometry(const std::string& window, Rect* out) const;

    bool click(int x, int y) const;
    bool focus(const std::string& window) const;
    // What a window manager is asked to do when the operator picks a window: raise it
    // and give it the keyboard. Waits until it has done so; needs a window manager.
    bool activate(const std::string& window) const;
    // The window the window manager calls active, and the one that has the keyboard
    // ("" when unknown).
    std::string activeWindow() const;
    std::string focusedWindow() const;
    // Whether a window manager has taken over the display.
    bool windowManagerRunning() const;
    // One key by its X keysym name: "y", "Return".
    bool key(const std::string& keysym) const;
    // Holds a key down for `heldMs`, as a finger resting on it or a foot switch does
    // (the server repeats it meanwhile), then lets it go.
    bool holdKey(const std::string& keysym, int heldMs) const;
    // A key pressed and left down, and its release later: the window that has the
    // keyboard at each moment gets that half.
    bool keyDown(const std::string& keysym) const;
    bool keyUp(const std::string& keysym) const;
    // Several keys, one after the other, `delayMs` apart.
    bool keys(const std::vector<std::string>& keysyms, int delayMs) const;
    // Moves the pointer, waiting until the server has moved it.
    bool mouseMove(int x, int y) const;
    bool type(const std::string& text) const;

    // The region's pixels as the screen shows them now; empty on failure.
    Pixels grab(const Rect& area) const;
    bool screenshot(const std::string& pngPath) const;

private:
    childprocess::Output tool(const std::vector<std::string>& argv,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    std::string display_;
};

} // namespace xdesktop
