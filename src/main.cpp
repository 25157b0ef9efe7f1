#include "app/Application.h"
#include "clipboard/OCR.h"
#include "core/AllocatorSetup.h"
#include "platform/TextRecognizer.h"

#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstring>

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) makes a write that passes it fail with EFBIG, which the
    // save that made it reports, rather than ending the process with unsaved work. The
    // signal is caught, not ignored: a caught signal goes back to its default in every
    // program we start, where an ignored one would stay ignored.
    struct sigaction fileTooLarge = {};
    fileTooLarge.sa_handler = [](int) {};
    sigemptyset(&fileTooLarge.sa_mask);
    sigaction(SIGXFSZ, &fileTooLarge, nullptr);
    // The OCR helper mode reads one image and exits: no application object, no display, so
    // its C library keeps the C locale every process starts in (see useCNumbersInCLibrary()).
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ocr-helper") == 0) {
            QStringList arguments;
            for (int j = i + 1; j < argc; ++j)
                arguments.append(QFile::decodeName(argv[j]));
            return OCR::helperMain(arguments, *TextRecognizer::create());
        }
    }
    setUpAllocator();
    OCR::useOwnExecutable();
    return runApplication(argc, argv);
}
