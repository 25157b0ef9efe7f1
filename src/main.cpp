#include "app/Application.h"
#include "clipboard/OCR.h"
#include "platform/TextRecognizer.h"

#include <QFile>
#include <QStringList>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    // The OCR helper mode reads one image and exits: no application object, no display.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ocr-helper") == 0) {
            QStringList arguments;
            for (int j = i + 1; j < argc; ++j)
                arguments.append(QFile::decodeName(argv[j]));
            return OCR::helperMain(arguments, *TextRecognizer::create());
        }
    }
    // Large clipboard contents pass through buffers of many megabytes. By default the
    // allocator serves such buffers from its heap once a first one has been freed, and
    // what it took is kept resident after the copy has been handled; a fixed threshold
    // gives every large buffer back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    OCR::useOwnExecutable();
    return runApplication(argc, argv);
}
