// Drives a running Rowsmith.exe as a person would: types into its fields and clicks its
// controls through the system's input, at the places windows_real_window.exe measured on the
// same window. Started by tools/windows-tests.sh against the packaged program.
//
//   press-window.exe PLACES INPUT OUTPUT
//     PLACES: lines "control x y" in the window's client coordinates (edInputFile,
//     edOutputPath, the tab of the page, its button), in the order to use them.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"CSV file to TORVEX data files 0.85";

struct Place {
    std::string control;
    int x, y;
};

void Send(std::vector<INPUT> inputs) { SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)); }

void ClickAt(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    Sleep(100);
    INPUT down{}, up{};
    down.type = up.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Send({down, up});
    Sleep(300);
}

void Key(WORD vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send({in});
}

void Type(const std::wstring& text) {
    // Select what the field holds, then type over it.
    Key(VK_CONTROL, true);
    Key('A', true);
    Key('A', false);
    Key(VK_CONTROL, false);
    for (wchar_t c : text) {
        INPUT down{}, up{};
        down.type = up.type = INPUT_KEYBOARD;
        down.ki.wScan = up.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        Send({down, up});
        Sleep(5);
    }
    Sleep(200);
}

std::wstring Wide(const char* s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: press-window PLACES INPUT OUTPUT\n");
        return 2;
    }
    std::vector<Place> places;
    std::ifstream in(argv[1]);
    for (Place p; in >> p.control >> p.x >> p.y;) places.push_back(p);
    if (places.empty()) {
        std::fprintf(stderr, "press-window: no places in %s\n", argv[1]);
        return 1;
    }
    HWND window = nullptr;
    for (int i = 0; i < 600 && !window; ++i, Sleep(100)) window = FindWindowW(nullptr, kCaption);
    if (!window) {
        std::fprintf(stderr, "press-window: no window \"%ls\"\n", kCaption);
        return 1;
    }
    SetForegroundWindow(window);
    Sleep(500);
    for (const Place& p : places) {
        ClickAt(window, p.x, p.y);
        if (p.control == "edInputFile") Type(Wide(argv[2]));
        if (p.control == "edOutputPath") Type(Wide(argv[3]));
        std::printf("press-window: %s at %d,%d\n", p.control.c_str(), p.x, p.y);
    }
    return 0;
}
