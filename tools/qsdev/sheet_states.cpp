/*
 * Builds pages that show widgets in chosen states side by side, such as refused permissions, an
 * empty disk, long Devanagari text or a narrow width. A builder makes a page, sets up models where
 * the widgets need them, adds labelled rows and returns the page as a plain QWidget. Builders
 * whose widgets read an AppModel start from ModelPage, which hands out models by reference; the
 * others use SheetPage. State is set on a model before the widget that reads it is constructed.
 * The registration objects at the end tie a sheet name and description to its builder.
 */
#include "sheet.h"
#include "sheet_models.h"

#include "app/app_model.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/text_label.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/views/folder_picker.h"
#include "ui/views/permission_list.h"
#include "ui/views/shortcut_field.h"
#include "ui/views/states_gallery.h"
#include "ui/views/short_class_state.h"
#include "ui/views/state_banners.h"

namespace qsdev {
namespace {

using namespace qs;

// Covers three permission states in one map: one refused, one granted, two never asked. It is
// shared and const, so a builder that needs a variation has to copy it first.
const PermissionMap &mixedPermissions()
{
    // A function-local static is filled on the first call and lives until the program ends, which
    // keeps the returned reference valid.
    static const PermissionMap states{{CapturePermission::screenRecording, PermissionState::notGranted},
                                      {CapturePermission::microphone, PermissionState::granted},
                                      {CapturePermission::inputMonitoring, PermissionState::notAsked},
                                      {CapturePermission::camera, PermissionState::notAsked}};
    return states;
}

std::unique_ptr<QWidget> stateBannersSheet()
{
    auto page = std::make_unique<ModelPage>(QStringLiteral("State banners"), 1000);
    page->addSection(QStringLiteral("Each banner"));
    AppModel &sample = page->model(false);
    page->addWide(QStringLiteral("recording failed"), new RecordingFailedBanner(sample), 720);
    // Taken by value, so the change on the next line stays out of the shared map. The key already
    // exists, so its refused entry is overwritten and no entry is added.
    PermissionMap notAsked = mixedPermissions();
    notAsked[CapturePermission::screenRecording] = PermissionState::notAsked;
    page->addWide(QStringLiteral("screen recording, never asked"),
                  new ScreenRecordingBanner(page->model(true, notAsked)), 720);
    page->addWide(QStringLiteral("screen recording, refused"),
                  new ScreenRecordingBanner(page->model(true, mixedPermissions())), 720);
    // One byte short of 5,000,000,000, which shows how the text treats a value just under a round
    // number.
    page->addWide(QStringLiteral("disk almost full, 4,999,999,999"),
                  new DiskAlmostFullBanner(4'999'999'999, [] {}), 720);
    page->addWide(QStringLiteral("offline"), new OfflineBanner, 720);
    page->addWide(QStringLiteral("no writing"), new NoWritingBanner, 720);
    // Combines the lowest byte count with the narrowest width in this section.
    page->addWide(QStringLiteral("narrow, 420"), new DiskAlmostFullBanner(0, [] {}), 420);
    // The texts are set on a model requested separately, because setting them on the sample model
    // would alter the state given to the first banner.
    AppModel &hindi = page->model(false);
    hindi.setFailureTitle(QStringLiteral("रिकॉर्डिंग अचानक रुक गई"));
    // The adjacent literals join into one string, so a single message wraps across both Devanagari
    // and Latin script.
    hindi.setFailureMessage(QStringLiteral("जिस स्क्रीन को आप रिकॉर्ड कर रहे थे वह हट गई। उस पल तक का सब कुछ सहेज लिया गया है, "
                                           "and the rest of this long message keeps wrapping inside the banner."));
    page->addWide(QStringLiteral("Devanagari, long, 560"), new RecordingFailedBanner(hindi), 560);

    page->addSection(QStringLiteral("The stack"));
    // The conditions arrive by different routes: the refused screen recording through the
    // permission map, the failure through its own flag, and offline through the simulated set.
    AppModel &all = page->model(true, mixedPermissions());
    all.setLastRecordingFailed(true);
    all.setSimulated({SimulatedState::offline});
    page->addWide(QStringLiteral("all four, live"), new StateBanners(all, all.store(), [] {}), 720);
    AppModel &sampleAll = page->model(false);
    // Simulates a missing permission on a model made with false, the combination whose label
    // expects no screen banner.
    sampleAll.setSimulated({SimulatedState::permissionMissing, SimulatedState::diskAlmostFull});
    page->addWide(QStringLiteral("sample mode: no screen banner"),
                  new StateBanners(sampleAll, sampleAll.store(), [] {}), 720);
    page->addSection(QStringLiteral("Disk-space text"));
    // The casts give the list a single element type; a plain 0 is an int while 2,499,999,999 does
    // not fit in 32 signed bits, and the loop could not deduce a type from the mix. The raw number
    // becomes the row label, so the shortened text can be compared with it.
    for (qint64 bytes : {qint64(0), qint64(2'499'999'999), qint64(3'200'000'000)})
        page->addRow(QString::number(bytes),
                     {new TextLabel(DiskSpace::shortText(bytes), TypeStyle::caption, ColorToken::muted)});
    // The unique_ptr converts to one of QWidget as it is moved out; deleting the page through that
    // base works because QWidget has a virtual destructor.
    return page;
}

std::unique_ptr<QWidget> permissionsSheet()
{
    auto page = std::make_unique<ModelPage>(QStringLiteral("Permissions"), 1200);
    page->addSection(QStringLiteral("Permission list"));
    page->addWide(QStringLiteral("sample mode"), new PermissionList(page->model(false), page->scheduler()), 600);
    page->addWide(QStringLiteral("mixed, live"),
                  new PermissionList(page->model(true, mixedPermissions()), page->scheduler()), 600);
    // Gets no permission map, unlike the live list above; the missing state comes only from the
    // simulated set.
    AppModel &simulated = page->model(false);
    simulated.setSimulated({SimulatedState::permissionMissing});
    page->addWide(QStringLiteral("simulated missing"), new PermissionList(simulated, page->scheduler()), 560);
    page->addSection(QStringLiteral("Permission missing"));
    auto *missing = new PermissionMissingView(page->model(true, mixedPermissions()), page->scheduler());
    // Gives the view a definite height, since the row call below passes only a width.
    missing->setFixedHeight(760);
    page->addWide(QStringLiteral("full screen, 900"), missing, 900);
    auto *narrow = new PermissionMissingView(page->model(false), page->scheduler());
    narrow->setFixedHeight(760);
    page->addWide(QStringLiteral("narrow, 620, sample"), narrow, 620);
    return page;
}

std::unique_ptr<QWidget> shortClassSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Short class"), 1000);
    page->addWide(QStringLiteral("52 seconds, wide"), new VeryShortReelsState(52), 720);
    // Passes a fraction, 1.2, to show how it is worded next to a label that says 1 second.
    page->addWide(QStringLiteral("1 second, narrow"), new VeryShortReelsState(1.2), 320);
    // NaN compares false with every number, so an ordinary range check does not catch it; this row
    // shows what the card displays then.
    page->addWide(QStringLiteral("not finite"), new VeryShortReelsState(std::numeric_limits<double>::quiet_NaN()),
                  480);
    return page;
}

std::unique_ptr<QWidget> statesSheet()
{
    auto page = std::make_unique<ModelPage>(QStringLiteral("States gallery"), 1100);
    AppModel &model = page->model(false);
    model.setFreeDiskBytes(0);
    auto *gallery = new StatesGalleryView(model, model.store());
    gallery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measures the content at 760, the same width the row is given, and adds 40 pixels of slack so
    // the whole page shows with its scroll bar off. Change both widths together. The content needs
    // a height-for-width layout: without one Qt returns -1 and the gallery would be 39 pixels
    // high.
    gallery->setFixedHeight(gallery->widget()->heightForWidth(760) + 40);
    page->addWide(QStringLiteral("whole page, disk empty"), gallery, 760);
    // Reads the same model as the gallery above, but keeps the default scroll bar policy and a
    // height of 420, so the content has to scroll.
    auto *scrolled = new StatesGalleryView(model, model.store());
    scrolled->setFixedHeight(420);
    page->addWide(QStringLiteral("shorter than its groups"), scrolled, 640);
    return page;
}

std::unique_ptr<QWidget> folderPickerSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Folder picker"), 1200);
    // The getter captures the path by value because the argument is a temporary that is gone once
    // the row has been added. The setter discards its input and the folder request never calls its
    // callback, so no new choice comes back.
    const auto picker = [](const QString &path) {
        return new FolderPicker([path] { return path; }, [](const QString &) {},
                                [](QWidget *, const FolderRequest &, std::function<void(std::optional<QString>)>) {});
    };
    page->addRow(QStringLiteral("default"), {picker(QStringLiteral("~/Videos/Quillstead"))});
    page->addRow(QStringLiteral("home, short"), {picker(QStringLiteral("~"))});
    page->addRow(QStringLiteral("outside home, long"),
                 {picker(QStringLiteral("/media/teacher/External disk for classes/Quillstead/2026 term two"))});
    page->addRow(QStringLiteral("Devanagari"), {picker(QStringLiteral("~/वीडियो/कक्षाएँ"))});
    return page;
}

std::unique_ptr<QWidget> shortcutFieldSheet()
{
    auto page = std::make_unique<ModelPage>(QStringLiteral("Shortcut field"), 1000);
    page->addRow(QStringLiteral("idle, standard"), {new ShortcutField(page->model(false))});
    AppModel &function = page->model(false);
    // Modifiers are bit flags joined with OR. The row label shows that commandKey reads as Ctrl
    // here.
    function.setRecordShortcut(RecordShortcut(0xffc2, RecordShortcut::commandKey | RecordShortcut::shiftKey, "F5"));
    page->addRow(QStringLiteral("idle, Ctrl+Shift+F5"), {new ShortcutField(function)});
    AppModel &every = page->model(false);
    // Sets all four modifier flags at once, giving the field its longest combination on this
    // sheet.
    every.setRecordShortcut(RecordShortcut(0xff0d,
                                           RecordShortcut::commandKey | RecordShortcut::optionKey |
                                               RecordShortcut::shiftKey | RecordShortcut::controlKey,
                                           QStringLiteral("↩")));
    page->addRow(QStringLiteral("every modifier, Return"), {new ShortcutField(every)});
    AppModel &listening = page->model(false);
    listening.setIsEditingShortcut(true);
    page->addRow(QStringLiteral("listening"), {new ShortcutField(listening)});
    page->addSection(QStringLiteral("Named keys"));
    QList<QWidget *> caps;
    // These are X keysyms, turned into key names by the label function. Function keys are numbered
    // consecutively: 0xffc9 is seven above the 0xffc2 used for F5, hence F12.
    for (std::uint32_t keysym : {0x20u, 0xff0du, 0xff09u, 0xff08u, 0xff51u, 0xff53u, 0xff54u, 0xff52u, 0xffc9u})
        caps << new KeyboardShortcutHint({QStringLiteral("Ctrl"), ShortcutKeys::label(keysym)});
    page->addRow(QStringLiteral("Space, arrows, F12"), caps, 12);
    return page;
}

// Objects at namespace scope are constructed during static initialisation, so no function here has
// to register the sheets. The builder is passed as a function, not called on this line.
SheetRegistration stateBanners{{QStringLiteral("state-banners"),
                                QStringLiteral("state banners, their stack and the disk-space text"),
                                stateBannersSheet}};
SheetRegistration permissions{{QStringLiteral("permissions"),
                               QStringLiteral("the permission list and the permission-missing view"),
                               permissionsSheet}};
SheetRegistration shortClass{{QStringLiteral("short-class"), QStringLiteral("the too-short-for-reels card"),
                              shortClassSheet}};
SheetRegistration states{{QStringLiteral("states"), QStringLiteral("the states gallery"), statesSheet}};
SheetRegistration folderPicker{{QStringLiteral("folder-picker"), QStringLiteral("the folder picker with short and long paths"),
                                folderPickerSheet}};
SheetRegistration shortcutField{{QStringLiteral("shortcut-field"), QStringLiteral("the shortcut field idle and listening"),
                                 shortcutFieldSheet}};

} // namespace
} // namespace qsdev
