#include "Application.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The OCR helper mode must not create an application object or touch the display.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ocr-helper") == 0) {
            std::fputs("velmoratix: the OCR helper is not available in this build\n", stderr);
            return 1;
        }
    }
    return runApplication(argc, argv);
}
