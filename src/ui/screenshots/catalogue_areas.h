#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace qs {

class SampleContext;

// Builds the view of one catalogue entry over a context already set up with
// the entry's settings; the view is handed to the entry's window. Throws
// when it cannot be built.
using ScreenBuilder = std::function<QWidget *(SampleContext &context)>;
// Builders by catalogue entry name.
using ScreenBuilders = std::map<QString, ScreenBuilder>;

// Each screen area's builders, one function in its own file: onboarding and
// settings; menu-bar panel and recording overlays; the class views; the main
// window and library.
ScreenBuilders settingsScreens();
ScreenBuilders recordingScreens();
ScreenBuilders lectureScreens();
ScreenBuilders libraryScreens();
// The states gallery and the design-system sheet.
ScreenBuilders overviewScreens();

// The main window over the context's model, store and scheduler; the class
// screens are the main window routed to the open lecture.
QWidget *mainWindowScreen(SampleContext &context);

} // namespace qs
