/*
 * Checks the page that collects the app's rarely seen states: the order and wording of its groups,
 * the widget shown for each, and that the buttons inside the samples have no effect. The gallery
 * is built on a working model from ModelFixture, whose records of opened settings and permission
 * requests would show an action that got through.
 */
#include "ui/kit/banner.h"
#include "ui/kit/permission_row.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/views/short_class_state.h"
#include "ui/views/state_banners.h"
#include "ui/views/states_gallery.h"
#include "views_fixture.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;
using viewstest::ModelFixture;

TEST(StatesGallery, GroupsInOrderWithTheirSamples)
{
    ModelFixture fixture;
    // Picked up by updateFreeSpace() below. No free space at all differs from the 3.2 GB expected
    // in the sample, so the sample can't be taking its number from the model.
    fixture.freeBytes = 0;
    auto model = fixture.make(true);
    model->updateFreeSpace();
    StatesGalleryView gallery(*model, model->store());
    EXPECT_EQ(gallery.header()->titleLabel()->text(), QStringLiteral("States everyone forgets"));

    const QStringList labels{"NO PERMISSION GRANTED",         "RECORDING FAILED",    "DISK ALMOST FULL",
                             "PROCESSING FAILED, WITH RETRY", "OFFLINE WHEN AN AI JOB STARTS",
                             "NO WRITING DETECTED",           "VERY SHORT RECORDING (UNDER 1 MINUTE)"};
    // Asserted because the loop below indexes the gallery's list by the positions of this one.
    ASSERT_EQ(gallery.labels().size(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(gallery.labels()[i]->text(), labels[i]);
    // The same group as labels[3], but not in capitals: the upper case belongs to the label, not
    // to the stored text.
    EXPECT_EQ(StatesGalleryTexts::groups()[3], QStringLiteral("Processing failed, with Retry"));

    const QList<QWidget *> &s = gallery.samples();
    // The samples follow the order of the labels, so sample i belongs to group i.
    ASSERT_EQ(s.size(), 7);
    EXPECT_NE(qobject_cast<PermissionRow *>(s[0]), nullptr);
    EXPECT_NE(qobject_cast<RecordingFailedBanner *>(s[1]), nullptr);
    // The disk sample shows 3.2 GB whatever the disk; offline shows while online.
    auto *disk = qobject_cast<DiskAlmostFullBanner *>(s[2]);
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(disk->messageLabel()->text().startsWith(QStringLiteral("3.2 GB free.")));
    EXPECT_EQ(qobject_cast<Banner *>(s[3])->titleLabel()->text(), QStringLiteral("Cutting your reels failed"));
    EXPECT_NE(qobject_cast<OfflineBanner *>(s[4]), nullptr);
    EXPECT_NE(qobject_cast<NoWritingBanner *>(s[5]), nullptr);
    auto *shortClass = qobject_cast<VeryShortReelsState *>(s[6]);
    ASSERT_NE(shortClass, nullptr);
    // The leading space keeps a longer number that ends in 52, such as 152, from matching.
    EXPECT_TRUE(shortClass->explanationLabel()->text().contains(QStringLiteral(" 52 seconds")));
}

TEST(StatesGallery, BuiltInButtonsDoNothingAndThePageScrolls)
{
    ModelFixture fixture;
    (*fixture.states)[CapturePermission::screenRecording] = PermissionState::notGranted;
    auto model = fixture.make(true);
    StatesGalleryView gallery(*model, model->store());
    // Lower than the content needs, so the scroll bar must get a range for the last check.
    gallery.resize(800, 400);
    gallery.show();
    // Gives the event loop a turn, so the page can be laid out before its buttons are clicked at
    // their centres.
    QTest::qWait(0);
    // The toast is compared with its earlier value, so the test doesn't depend on the model
    // starting without one.
    const auto before = model->toast();
    auto *row = qobject_cast<PermissionRow *>(gallery.samples()[0]);
    QTest::mouseClick(row->actionButton(), Qt::LeftButton, {}, row->actionButton()->rect().center());
    auto *retry = gallery.samples()[3]->findChild<PrimaryButton *>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->title(), QStringLiteral("Retry"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // The first two lists would have an entry if the permission row's button had done its usual
    // work; the toast and the phase cover the Retry button as well.
    EXPECT_TRUE(fixture.settingsOpened.empty());
    EXPECT_TRUE(fixture.requests->empty());
    EXPECT_EQ(model->toast(), before);
    EXPECT_TRUE(model->phase().is(RecordingPhase::Kind::idle));
    EXPECT_GT(gallery.verticalScrollBar()->maximum(), 0);
}
