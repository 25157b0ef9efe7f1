// Stands in for the program's --ocr-helper mode in the runner tests. What it does for
// each mode comes from the file named by VX_FAKE_OCR, one line per mode:
//   <mode> text <words>     prints the words, exits 0
//   <mode> fail             exits 1
//   <mode> hang             never ends
//   <mode> late <ms> <words>  waits, then prints the words and exits 0
//   <mode> garbage          prints bytes that are not UTF-8, exits 0
//   <mode> crash            dies of a signal
// A mode without a line fails. Every start is logged to "<VX_FAKE_OCR>.log" as
// "<mode> <pid> <OMP_THREAD_LIMIT>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* script = std::getenv("VX_FAKE_OCR");
    if (argc < 4 || !script || std::string(argv[1]) != "--ocr-helper")
        return 1;
    const std::string mode = argv[2];
    {
        const char* threads = std::getenv("OMP_THREAD_LIMIT");
        std::ofstream log(std::string(script) + ".log", std::ios::app);
        log << mode << ' ' << ::getpid() << ' ' << (threads ? threads : "-") << '\n';
    }

    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string lineMode, action;
        words >> lineMode >> action;
        if (lineMode != mode)
            continue;
        std::string rest;
        if (action == "late") {
            int ms = 0;
            words >> ms;
            // A slow recogniser: the caller's real time-out is what is tested against it.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            action = "text";
        }
        std::getline(words >> std::ws, rest);
        if (action == "text") {
            std::fputs(rest.c_str(), stdout);
            return 0;
        }
        if (action == "garbage") {
            std::fputs("\xff\xfe text", stdout);
            return 0;
        }
        if (action == "crash")
            std::abort();
        if (action == "hang") {
            for (;;)
                ::pause();
        }
        return 1;
    }
    return 1;
}
