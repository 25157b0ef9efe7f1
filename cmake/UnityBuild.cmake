# Files compiled on their own even in a unity build: their file-local names (anonymous
# namespaces, statics, macros) clash with those of another file of the same target.
# Paths are relative to the source folder.
set(VX_UNITY_SOLO
  src/capture/RecordingPill.cpp
  src/clipboard/Note.cpp
  src/clipboard/NotesStore.cpp
  src/imageeditor/OptionsBar.cpp
  src/media/ScreenVideoWriter.cpp
  src/meeting/library/MeetingTextExport.cpp
  src/meeting/library/MinutesReplyParser.cpp
  src/meeting/recorder/MeetingAudioMix.cpp
  src/meeting/ui/LiveMeetingView.cpp
  src/meeting/ui/LiveWaveform.cpp
  src/notch/ExpandedContent.cpp
  src/notch/NewNoteButton.cpp
  src/notch/NoteEditor.cpp
  src/notch/NoteRow.cpp
  src/notch/NotesTab.cpp
  src/notch/SymbolHint.cpp
  src/notch/TabButton.cpp
  src/notch/TranslateTab.cpp
  src/platform/linux/PulseMicCapture.cpp
  src/platform/linux/X11ClipboardReader.cpp
  src/translate/FooterButton.cpp
  src/translate/ShiftTapMonitor.cpp
  src/translate/TranslateBubbleIcon.cpp
  src/translate/TranslatePopupView.cpp
  src/translate/TranslateResultView.cpp
  src/video/ExportChoices.cpp
  src/videoeditor/GroupCard.cpp
  src/videoeditor/ValueRow.cpp
  src/videoeditor/timeline/TimelineCanvas.cpp
  src/videoeditor/timeline/TimelineView.cpp
  tests/app/DebugChannelTest.cpp
  tests/app/HotKeyRegistryTest.cpp
  tests/app/MeetingCommandsTest.cpp
  tests/core/AtomicFileTest.cpp
  tests/media/TimelineMixTest.cpp
  tests/meeting/ui/NotchMeetingViewsTest.cpp
  tests/translate/ShiftTapMonitorTest.cpp
)

# Source properties belong to a folder's scope: set it in every folder that may build the file.
function(vx_cmake_folders dir out)
  set(folders ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vx_cmake_folders(${sub} below)
    list(APPEND folders ${below})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

vx_cmake_folders(${PROJECT_SOURCE_DIR} vx_folders)
list(TRANSFORM VX_UNITY_SOLO PREPEND ${PROJECT_SOURCE_DIR}/)
# A file renamed or removed must leave this list too, or the clash it guards against returns.
foreach(file IN LISTS VX_UNITY_SOLO)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "cmake/UnityBuild.cmake names ${file}, which does not exist")
  endif()
endforeach()
set_source_files_properties(${VX_UNITY_SOLO} DIRECTORY ${vx_folders}
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
