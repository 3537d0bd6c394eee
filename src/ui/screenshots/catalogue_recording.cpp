/*
 * Builds the menu-bar panel and the recording overlays, the latter layered with a drawn board. The
 * panel and the HUD get their recording state from the context's model, which the catalogue rows
 * set beforehand; the countdown doesn't use the context.
 */
#include "ui/screenshots/catalogue_areas.h"
#include "ui/screenshots/layered_screen.h"
#include "ui/screenshots/sample_context.h"

#include "ui/kit/board_art.h"
#include "ui/recording/countdown_overlay.h"
#include "ui/recording/menu_bar_panel.h"
#include "ui/recording/recording_hud.h"

namespace qs {
namespace {

// Both callbacks are empty, so the panel's actions passed in here do nothing.
QWidget *menuBarPanel(SampleContext &context)
{
    return new MenuBarPanel(context.model(), [] {}, [] {});
}

// Returns a builder that runs later, hence the captures by value. showsPen affects only the board;
// the HUD gets nothing but the model.
ScreenBuilder hudOver(BoardSketch sketch, bool showsPen)
{
    return [sketch, showsPen](SampleContext &context) -> QWidget * {
        return new LayeredScreen({new BoardThumbnail(sketch, showsPen, 0.5),
                                  LayeredScreen::topTrailing(new RecordingHUD(context.model()), 16)});
    };
}

} // namespace

// The menu-bar panel ("02-menubar-*") and the recording overlays ("03-recording-*").
ScreenBuilders recordingScreens()
{
    return {
        {QStringLiteral("02-menubar-1-ready"), menuBarPanel},
        {QStringLiteral("02-menubar-2-recording"), menuBarPanel},
        {QStringLiteral("03-recording-1-countdown"),
         [](SampleContext &) -> QWidget * {
             return new LayeredScreen(
                 {new BoardThumbnail(BoardSketch::recursionTree, false, 0.5), new CountdownOverlay(3, [] {})});
         }},
        {QStringLiteral("03-recording-2-hud"), hudOver(BoardSketch::recursionTree, true)},
        {QStringLiteral("03-recording-3-hud-paused"), hudOver(BoardSketch::sqlJoin, false)},
    };
}

} // namespace qs
