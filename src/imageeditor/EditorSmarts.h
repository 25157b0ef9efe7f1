#pragma once

#include "imagedoc/EditorDoc.h"

class AppSettings;
class ImageAnalysis;
class Translator;

// The smart actions of an editor wired to the program's analyses, translator and
// language settings. Each of the three may go away first: a request then answers nothing.
EditorDoc::Smarts systemSmarts(
    ImageAnalysis& analysis, Translator& translator, AppSettings& settings);
