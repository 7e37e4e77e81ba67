// The button's properties: new-instance values, assignments and their
// clamps, the access key, the saved design and what the face shows.
#include "button/tests/button_fixture.h"

#include "button/gradient.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace buttontest;
using vel::Button;
using vel::PropertyBag;

namespace {

// Only the fixture's reset of the seams and the sound player is needed; each test builds its own
// button.
class ButtonProperties : public ButtonFixture {};

TEST_F(ButtonProperties, NewInstanceValues) {
  // 1000 by 400 twips at 15 per pixel are 66.7 by 26.7, rounded to 67 by 27.
  Button b(QStringLiteral("Command1"));
  EXPECT_EQ(b.size(), QSize(67, 27));  // 1000 x 400 twips
  EXPECT_EQ(b.caption(), QStringLiteral("Command1"));
  EXPECT_TRUE(b.isEnabled());
  EXPECT_EQ(b.borderStyle(), 0);
  EXPECT_EQ(b.backColor(), 0x00C0C0C0u);
  EXPECT_EQ(b.backColor2(), 0x00C0C0C0u);
  EXPECT_EQ(b.backColAngle(), 0);
  EXPECT_EQ(b.backStyle(), 0);
  EXPECT_EQ(b.foreColor(), 0u);
  EXPECT_EQ(b.foreColorHigh(), 0u);
  EXPECT_EQ(b.foreColorShadow(), 0x00808080u);
  EXPECT_EQ(b.borderHighlight(), 0x00FFFFFFu);
  EXPECT_EQ(b.borderShadow(), 0u);
  EXPECT_EQ(b.disableDark(), 0x00808080u);
  EXPECT_EQ(b.disableLight(), 0x00FFFFFFu);
  EXPECT_EQ(b.toolTipBackCol(), 0x00E7FFFFu);
  EXPECT_EQ(b.toolTipShadowCol(), 0x00808080u);
  EXPECT_EQ(b.toolTipSeconds(), 3);
  EXPECT_EQ(b.captionAlign(), 4);
  EXPECT_EQ(b.captionStyle(), 0);
  EXPECT_EQ(b.buttonType(), 0);
  EXPECT_TRUE(b.focusIndicator());  // a focused button shows it
  EXPECT_FALSE(b.selected());
  EXPECT_TRUE(b.picture().isNull());
  EXPECT_TRUE(b.soundClick().isEmpty());
  EXPECT_FALSE(b.isOver() || b.isPressed() || b.showsFocus() || b.clickPlayed());
}

// Values out of range but within what the setter accepts are clamped: BackColAngle to 0..360 and
// ToolTipSeconds to 0..60, while CaptionAlign keeps any such value. Each of the five assignments
// raises propertyChanged with the property's name.
TEST_F(ButtonProperties, AssignmentsClampNotifyAndRefuseOverflow) {
  Button b;
  QSignalSpy changed(&b, &Button::propertyChanged);
  b.setBackColAngle(400);
  EXPECT_EQ(b.backColAngle(), 360);
  b.setBackColAngle(-5);
  EXPECT_EQ(b.backColAngle(), 0);
  b.setToolTipSeconds(75);
  EXPECT_EQ(b.toolTipSeconds(), 60);
  b.setToolTipSeconds(-1);
  EXPECT_EQ(b.toolTipSeconds(), 0);
  b.setCaptionAlign(9);  // no clamp: the face shows no caption
  EXPECT_EQ(b.captionAlign(), 9);
  ASSERT_EQ(changed.count(), 5);
  EXPECT_EQ(changed.first().first().toString(), QStringLiteral("BackColAngle"));
  EXPECT_EQ(changed.last().first().toString(), QStringLiteral("CaptionAlign"));

  changed.clear();
  const int redraws = b.redrawCount();
  b.setBorderStyle(3);
  // Values too large for the setter throw ButtonError with number 6 instead of clamping; a refused
  // assignment keeps the old value, raises no propertyChanged and does not redraw, so only
  // BorderStyle 3 is counted.
  try {
    b.setBorderStyle(40000);
    ADD_FAILURE() << "no overflow";
  } catch (const vel::ButtonError& e) {
    EXPECT_EQ(e.number(), 6);
  }
  EXPECT_THROW(b.setCaptionAlign(-40000), vel::ButtonError);
  EXPECT_THROW(b.setBackColAngle(32768), vel::ButtonError);
  EXPECT_EQ(b.borderStyle(), 3);
  EXPECT_EQ(b.captionAlign(), 9);
  EXPECT_EQ(changed.count(), 1);  // BorderStyle 3 only
  EXPECT_EQ(b.redrawCount(), redraws + 1);
}

// Disabled colours are stored and announced at once, but they only change the face while the
// button is disabled, so a redraw is counted only then.
TEST_F(ButtonProperties, DisabledColoursRedrawOnlyWhileDisabled) {
  Button b;
  QSignalSpy changed(&b, &Button::propertyChanged);
  int redraws = b.redrawCount();
  b.setDisableDark(0x00000080);
  b.setDisableLight(0x00000081);
  EXPECT_EQ(b.redrawCount(), redraws);
  EXPECT_EQ(changed.count(), 2);
  b.setEnabled(false);
  redraws = b.redrawCount();
  b.setDisableDark(0x00000082);
  EXPECT_EQ(b.redrawCount(), redraws + 1);
}

// Selected set while disabled is stored and announced, but not drawn: no redraw and no back
// picture.
TEST_F(ButtonProperties, SelectedWhileDisabledIsOnlyStored) {
  Button b;
  b.setPictureSelected(solid(4, 4, Qt::green));
  b.setEnabled(false);
  QSignalSpy changed(&b, &Button::propertyChanged);
  const int redraws = b.redrawCount();
  b.setSelected(true);
  EXPECT_TRUE(b.selected());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(b.redrawCount(), redraws);
  EXPECT_TRUE(b.faceBackPicture().isNull());

  // Enabled, Selected puts PictureSelected behind an option button's face.
  Button option;
  option.setButtonType(1);
  option.setPictureSelected(solid(4, 4, Qt::green));
  // Enabled, the option button's face shows the selected picture behind it, as at pixel (1, 1).
  option.setSelected(true);
  EXPECT_EQ(option.face().pixel(1, 1), QColor(Qt::green).rgb());
}

// The character after '&' becomes the access key, and accessKeyPress raises Click.
TEST_F(ButtonProperties, AccessKeyFromTheCaption) {
  Button b;
  QSignalSpy clicks(&b, &Button::Click);
  b.setCaption(QStringLiteral("&Print"));
  EXPECT_EQ(b.accessKey(), QStringLiteral("P"));
  // Here a caption without '&' leaves the access key as "P".
  b.setCaption(QStringLiteral("Print"));
  EXPECT_EQ(b.accessKey(), QStringLiteral("P"));
  b.accessKeyPress();
  EXPECT_EQ(clicks.count(), 1);
  // A trailing '&' has no character after it, so no access key results.
  b.setCaption(QStringLiteral("Print&"));
  EXPECT_TRUE(b.accessKey().isEmpty());

  // A disabled button does not answer its access key, nor a click().
  b.setEnabled(false);
  b.accessKeyPress();
  b.click();
  EXPECT_EQ(clicks.count(), 1);
}

// Assigning a tool tip font takes only its family; size and weight keep the earlier font's values.
TEST_F(ButtonProperties, ToolTipFontTakesOnlyTheFaceName) {
  Button b;
  const QFont before = b.toolTipFont();
  QFont other(QStringLiteral("DejaVu Serif"));
  other.setPointSize(12);
  other.setBold(true);
  b.setToolTipFont(other);
  EXPECT_EQ(b.toolTipFont().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(b.toolTipFont().pointSizeF(), before.pointSizeF());
  EXPECT_EQ(b.toolTipFont().bold(), before.bold());
}

// Type 3 with a picture resizes the button to the picture, here 32 by 32.
TEST_F(ButtonProperties, PictureButtonTakesItsPicturesSize) {
  Button b;
  b.setButtonType(3);
  b.setPicture(solid(32, 32, Qt::red));
  EXPECT_EQ(b.size(), QSize(32, 32));

  // Restored from its design it keeps the saved size.
  Button saved;
  saved.resize(80, 30);
  saved.setButtonType(3);
  saved.setPicture(solid(32, 32, Qt::red));
  // Resized again after setPicture, so the saved size differs from the picture's and the restore
  // shows which one wins.
  saved.resize(80, 30);
  Button restored;
  restored.restoreDesign(saved.saveDesign());
  EXPECT_EQ(restored.size(), QSize(80, 30));
  EXPECT_EQ(restored.buttonType(), 3);
  EXPECT_FALSE(restored.picture().isNull());
}

TEST_F(ButtonProperties, DisabledPictures) {
  // Restoring and assigning differ: a design restored disabled without a PictureDisabled shows no
  // state picture, while disabling by assignment keeps the normal one.
  Button source;
  source.setPicture(solid(8, 8, Qt::red));
  source.setEnabled(false);
  // Restored disabled with no PictureDisabled: no state picture.
  Button restored;
  restored.restoreDesign(source.saveDesign());
  EXPECT_FALSE(restored.isEnabled());
  EXPECT_TRUE(restored.currentPicture().isNull());
  // Disabled by assignment: the normal picture stays.
  Button assigned;
  assigned.setPicture(solid(8, 8, Qt::red));
  assigned.setEnabled(false);
  EXPECT_FALSE(assigned.currentPicture().isNull());
  // With a PictureDisabled, disabling shows it and enabling the normal one.
  assigned.setEnabled(true);
  // Once a PictureDisabled exists, Enabled switches between it and the normal picture, compared by
  // cacheKey.
  assigned.setPictureDisabled(solid(8, 8, Qt::blue));
  assigned.setEnabled(false);
  EXPECT_EQ(assigned.currentPicture().cacheKey(), assigned.pictureDisabled().cacheKey());
  assigned.setEnabled(true);
  EXPECT_EQ(assigned.currentPicture().cacheKey(), assigned.picture().cacheKey());
}

// A new button writes only these three keys, in this order; reading back ignores the letter case
// of the key.
TEST_F(ButtonProperties, NewInstanceSavedAtOnce) {
  Button b(QStringLiteral("Command1"));
  PropertyBag bag;
  b.writeProperties(bag);
  EXPECT_EQ(bag.keys(), (QStringList{QStringLiteral("Caption"), QStringLiteral("BackColAngle"),
                                     QStringLiteral("ToolTipFont")}));
  EXPECT_EQ(bag.read(QStringLiteral("backcolangle")), QStringLiteral("0"));
  EXPECT_EQ(bag.read(QStringLiteral("caption")), QStringLiteral("Command1"));
}

TEST_F(ButtonProperties, SavedDesignRoundTrip) {
  QWidget host;
  // The '&' before G makes G the access key, checked after the restore.
  Button b(QStringLiteral("Clear the &Grid"), &host);
  b.resize(120, 40);
  b.setEnabled(false);
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPointSizeF(14.25);
  f.setBold(true);
  b.setFont(f);
  b.setBorderStyle(5);
  b.setPicture(solid(5, 5, Qt::red));
  b.setPicX(100);
  b.setPicY(80);
  b.setBackColor(0x00E0E0E0);
  b.setBackColor2(0x00FF0000);
  b.setBackColAngle(45);
  b.setBackStyle(1);
  b.setBorderHighlight(0);
  b.setBorderShadow(0x00FFFFFF);
  b.setMaskColor(0x00123456);
  b.setMousePointer(11);
  b.setToolTipTextEx(QStringLiteral("Clears every row"));
  b.setButDescription(QStringLiteral("Clears"));
  b.setButDscrpCtrl(QStringLiteral("picStatus"));
  b.setFocusIndicator(false);
  b.setFocusColor(0x000000FF);
  b.setPictureOver(solid(5, 5, Qt::green));
  b.setSelected(true);
  b.setForeColorShadow(0x00101010);
  b.setCaptionStyle(1);
  b.setCaptionAlign(7);
  // Stored and restored unchanged, high bit included.
  b.setForeColor(0x80000012);
  b.setForeColorHigh(0x00FF0000);
  b.setToolTipSeconds(10);
  b.setDisableDark(0x00202020);
  b.setSoundClick(QStringLiteral("/tmp/click.wav"));

  // Kept as text with its keys in lower case, as the windows' designs hold them.
  QString text = b.saveDesign().toText();
  for (const char* k : {"Caption", "BackColAngle", "ToolTipText", "CaptionAlign", "Enabled"})
    text.replace(QLatin1Char('"') + QLatin1String(k) + QLatin1Char('"'),
                 QLatin1Char('"') + QString::fromLatin1(k).toLower() + QLatin1Char('"'));
  // Parsing the edited text must succeed before the values are compared.
  const auto bag = PropertyBag::fromText(text);
  ASSERT_TRUE(bag.has_value());

  QWidget host2;
  // A second host and button, so nothing is shared with the button that was saved.
  Button r(&host2);
  r.restoreDesign(*bag);
  EXPECT_EQ(r.size(), QSize(120, 40));
  EXPECT_FALSE(r.isEnabled());
  EXPECT_EQ(r.font().family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_TRUE(r.font().bold());
  EXPECT_EQ(r.caption(), QStringLiteral("Clear the &Grid"));
  EXPECT_EQ(r.accessKey(), QStringLiteral("G"));
  EXPECT_EQ(r.borderStyle(), 5);
  EXPECT_EQ(r.picture().size(), QSize(5, 5));
  EXPECT_EQ(r.picX(), 100);
  EXPECT_EQ(r.picY(), 80);
  EXPECT_EQ(r.backColor(), 0x00E0E0E0u);
  EXPECT_EQ(r.backColor2(), 0x00FF0000u);
  EXPECT_EQ(r.backColAngle(), 45);
  EXPECT_EQ(r.backStyle(), 1);
  EXPECT_EQ(r.borderHighlight(), 0u);
  EXPECT_EQ(r.borderShadow(), 0x00FFFFFFu);
  EXPECT_EQ(r.maskColor(), 0x00123456u);
  EXPECT_EQ(r.mousePointer(), 11);
  EXPECT_EQ(r.toolTipTextEx(), QStringLiteral("Clears every row"));
  EXPECT_EQ(r.butDescription(), QStringLiteral("Clears"));
  EXPECT_EQ(r.butDscrpCtrl(), QStringLiteral("picStatus"));
  EXPECT_FALSE(r.focusIndicator());
  EXPECT_EQ(r.focusColor(), 0x000000FFu);
  EXPECT_FALSE(r.pictureOver().isNull());
  EXPECT_TRUE(r.selected());
  EXPECT_EQ(r.foreColorShadow(), 0x00101010u);
  EXPECT_EQ(r.captionStyle(), 1);
  EXPECT_EQ(r.captionAlign(), 7);
  EXPECT_EQ(r.foreColor(), 0x80000012u);
  EXPECT_EQ(r.foreColorHigh(), 0x00FF0000u);
  EXPECT_EQ(r.toolTipSeconds(), 10);
  EXPECT_EQ(r.disableDark(), 0x00202020u);
  EXPECT_EQ(r.soundClick(), QStringLiteral("/tmp/click.wav"));

  // A restored "&" caption answers its access key once enabled.
  QSignalSpy clicks(&r, &Button::Click);
  // Enabled again by assignment, the restored access key answers with a Click.
  r.setEnabled(true);
  r.accessKeyPress();
  EXPECT_EQ(clicks.count(), 1);
}

// readProperties resets every key missing from the bag to its saved default, overriding the
// earlier BorderStyle 3 and the caption, and takes the present key's 75 without the 0..60 clamp;
// these defaults differ from the new-instance values.
TEST_F(ButtonProperties, MissingKeysRestoreTheSavedDefaults) {
  Button b(QStringLiteral("Command1"));
  b.setBorderStyle(3);
  b.setToolTipSeconds(9);
  PropertyBag bag;
  bag.write(QStringLiteral("tooltipseconds"), QStringLiteral("75"));  // not clamped when restored
  b.readProperties(bag);
  EXPECT_EQ(b.caption(), QStringLiteral("VD Button"));
  EXPECT_EQ(b.backColAngle(), 305);
  EXPECT_EQ(b.borderStyle(), 0);
  EXPECT_EQ(b.toolTipSeconds(), 75);
  EXPECT_EQ(b.toolTipFont().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_TRUE(b.accessKey().isEmpty());
  // Text that parses but is not a list of properties gives no bag.
  EXPECT_FALSE(PropertyBag::fromText(QStringLiteral("{\"not\": \"a list\"}")).has_value());
}

// ---------------------------------------------------------------- the face

// The customer banner's case: a long name on a face 40 pixels high. Broken
// into lines it runs off the face at top and bottom; on one line it stands
// whole inside the face, and the caption itself is kept.
TEST_F(ButtonProperties, ASingleLineCaptionStaysInsideALowFace) {
  const QString name =
      QStringLiteral("Müller && Söhne Präzisionsmesstechnik GmbH && Co. KG \"Werk Süd\" Kalibrierlabor Zürich");
  // Scans the face inside a margin of 2 pixels at top and bottom and 3 at the sides; a row counts
  // when any pixel has a grey under 100, and the first and last such rows are returned, -1 when
  // none.
  auto textRows = [](const Button& b) {
    // The rows of the face that hold caption pixels (black on white).
    int first = -1, last = -1;
    for (int y = 2; y < b.face().height() - 2; ++y)
      for (int x = 3; x < b.face().width() - 3; ++x)
        if (qGray(b.face().pixel(x, y)) < 100) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return std::pair{first, last};
  };
  for (bool single : {false, true}) {
    Button b;
    b.resize(272, 40);
    b.setBackColor(0x00FFFFFF);
    b.setForeColor(0);
    b.setBorderStyle(0);
    b.setSingleLineCaption(single);
    b.setCaption(name);
    EXPECT_EQ(b.caption(), name);
    const auto [first, last] = textRows(b);
    ASSERT_GE(first, 0);
    // Inside means the caption pixels start below row 2, end above the bottom three rows and span
    // less than one line of the font.
    const bool inside = first > 2 && last < b.height() - 3 && last - first < QFontMetrics(b.font()).height();
    EXPECT_EQ(inside, single) << first << " " << last;
  }
}

// With style 3 the highlight colour fills the top and left edges and the shadow the right and
// bottom; pixel (79, 12) is already background, so the edge is one pixel wide. Pressing swaps the
// two colours.
TEST_F(ButtonProperties, BordersPressedAndNot) {
  Button b;
  b.resize(81, 25);
  b.setBackColor(0x00C0C0C0);
  b.setBorderHighlight(0x000000FF);  // red
  b.setBorderShadow(0x00FF0000);     // blue
  b.setBorderStyle(3);
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), grey = qRgb(192, 192, 192);
  EXPECT_EQ(b.face().pixel(40, 0), red);
  EXPECT_EQ(b.face().pixel(0, 12), red);
  EXPECT_EQ(b.face().pixel(80, 12), blue);
  EXPECT_EQ(b.face().pixel(40, 24), blue);
  EXPECT_EQ(b.face().pixel(79, 12), grey);

  b.faceMouseDown(1, 0, 300, 150);
  EXPECT_EQ(b.face().pixel(40, 0), blue);
  EXPECT_EQ(b.face().pixel(80, 12), red);
  b.faceMouseUp(1, 0, 300, 150);

  // Style 5: the frame looks sunk whatever the state, the bevel inside it.
  b.setBorderStyle(5);
  // Rows 0 and 1 are the two-colour top of the frame; row 2 is the bevel's top, which turns from
  // white to the grey of row 0 when pressed.
  EXPECT_EQ(b.face().pixel(40, 0), qRgb(0x84, 0x82, 0x84));
  EXPECT_EQ(b.face().pixel(40, 1), qRgb(0, 0, 0));
  EXPECT_EQ(b.face().pixel(40, 24), qRgb(255, 255, 255));
  EXPECT_EQ(b.face().pixel(40, 2), qRgb(255, 255, 255));  // bevel, raised
  b.faceMouseDown(1, 0, 300, 150);
  EXPECT_EQ(b.face().pixel(40, 0), qRgb(0x84, 0x82, 0x84));
  EXPECT_EQ(b.face().pixel(40, 2), qRgb(0x84, 0x82, 0x84));  // bevel, sunk
}

// With FocusIndicator off, faceGotFocus shows nothing, so the focus must be got again after
// turning the indicator on.
TEST_F(ButtonProperties, FocusDotsOnTheFace) {
  Button b;
  b.resize(81, 25);
  b.setBorderStyle(1);
  b.setFocusColor(0x000000FF);
  const QRgb red = qRgb(255, 0, 0);
  b.setFocusIndicator(false);
  b.faceGotFocus();
  EXPECT_FALSE(b.showsFocus());  // FocusIndicator off
  EXPECT_EQ(countColour(b.face(), red), 0);

  b.setFocusIndicator(true);
  b.faceGotFocus();
  EXPECT_TRUE(b.showsFocus());
  // Dots fall on every second pixel from x 4 to 76 on rows 4 and 20, giving (76 - 4) / 2 + 1 = 37
  // per row; rows 4 to 20 give 9 per side, and the four corners are counted by two edges, so 88 in
  // all.
  for (int x = 4; x <= 76; x += 2) {
    EXPECT_EQ(b.face().pixel(x, 4), red) << x;
    EXPECT_EQ(b.face().pixel(x, 20), red) << x;
  }
  EXPECT_NE(b.face().pixel(5, 4), red);
  EXPECT_EQ(countColour(b.face(), red), 37 + 37 + 9 + 9 - 4);  // corners shared
  b.faceLostFocus();
  EXPECT_EQ(countColour(b.face(), red), 0);

  // Inverted dots flip the pixel under them; a corner, dotted by two edges,
  // flips back.
  b.DrawFocus(60, 60, 1140, 300, true, 0);
  EXPECT_EQ(b.face().pixel(6, 4), qRgb(255 - 192, 255 - 192, 255 - 192));
  EXPECT_EQ(b.face().pixel(4, 4), qRgb(192, 192, 192));
}

TEST_F(ButtonProperties, StatePictureAtItsPlace) {
  Button b;
  b.resize(81, 25);
  b.setBorderStyle(1);
  b.setCaption(QString());
  b.setPicture(solid(2, 2, Qt::red));
  b.setPicX(100);
  b.setPicY(80);
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(b.face().pixel(7, 5), red);  // (100, 80) twips
  EXPECT_EQ(countColour(b.face(), red), 4);
  // Pressed, the picture shifts 15 twips each way: 115 / 15 ≈ 7.7 gives 8 and 95 / 15 ≈ 6.3 gives
  // 6, leaving background where it was.
  b.faceMouseDown(1, 0, 300, 150);
  EXPECT_EQ(b.face().pixel(8, 6), red);  // (115, 95) twips
  EXPECT_EQ(b.face().pixel(7, 5), qRgb(192, 192, 192));

  // Without a normal picture no state picture is painted.
  Button empty;
  empty.setPictureOver(solid(4, 4, Qt::red));
  empty.setPictureMouseDown(solid(4, 4, Qt::red));
  empty.faceMouseMove(0, 0, 30, 30);
  empty.faceMouseDown(1, 0, 30, 30);
  EXPECT_EQ(countColour(empty.face(), red), 0);
}

// Type 3 paints no border at all, and the picture covers the face from pixel (0, 0).
TEST_F(ButtonProperties, PictureButtonHasNoBorder) {
  Button b;
  b.setBorderHighlight(0x000000FF);
  b.setBorderShadow(0x000000FF);
  b.setBorderStyle(3);
  EXPECT_GT(countColour(b.face(), qRgb(255, 0, 0)), 0);
  b.setButtonType(3);
  b.setPicture(solid(40, 20, Qt::green));
  EXPECT_EQ(countColour(b.face(), qRgb(255, 0, 0)), 0);
  EXPECT_EQ(b.face().pixel(0, 0), QColor(Qt::green).rgb());
}

// With BackStyle 1 the face must equal, pixel for pixel, what a Gradient with the same angle and
// colours draws at the face's size, so with border style 1 and no caption nothing else is drawn
// over it; the same image is kept as the back picture.
TEST_F(ButtonProperties, GradientBackground) {
  Button b;
  b.resize(81, 25);
  b.setBorderStyle(1);
  b.setCaption(QString());
  b.setBackColor(0x000000FF);
  b.setBackColor2(0x00FF0000);
  b.setBackColAngle(305);
  b.setBackStyle(1);

  vel::Gradient g;
  g.setAngle(305);
  g.setColor1(0x000000FF);
  g.setColor2(0x00FF0000);
  QImage expected(81, 25, QImage::Format_RGB32);
  ASSERT_TRUE(g.Draw(&expected));
  EXPECT_EQ(b.face(), expected);
  EXPECT_EQ(b.faceBackPicture(), expected);

  // Back at BackStyle 0, the back picture is dropped and the face shows BackColor, red.
  b.setBackStyle(0);
  EXPECT_TRUE(b.faceBackPicture().isNull());
  EXPECT_EQ(b.face().pixel(40, 12), qRgb(255, 0, 0));
}

// A bold font drawn without antialiasing gives caption pixels exactly the set colours, so counting
// one colour shows which one is in use.
TEST_F(ButtonProperties, CaptionColours) {
  Button b;
  b.resize(81, 25);
  b.setBorderStyle(1);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(16);
  f.setBold(true);
  f.setStyleStrategy(QFont::NoAntialias);
  b.setFont(f);
  b.setCaption(QStringLiteral("MW"));
  b.setForeColor(0x000000FF);
  b.setForeColorHigh(0x0000FF00);
  b.setForeColorShadow(0x00FF0000);
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  EXPECT_GT(countColour(b.face(), red), 0);
  EXPECT_EQ(countColour(b.face(), blue), 0);

  // Caption style 1 adds pixels in ForeColorShadow.
  b.setCaptionStyle(1);  // shadowed
  EXPECT_GT(countColour(b.face(), blue), 0);

  b.faceMouseMove(0, 0, 300, 150);  // under the pointer: ForeColorHigh
  EXPECT_GT(countColour(b.face(), green), 0);
  EXPECT_EQ(countColour(b.face(), red), 0);
  // Leaving puts ForeColor back before the next checks.
  b.faceMouseMove(0, 0, -15, 150);

  b.setCaptionAlign(9);  // no caption and no shadow
  EXPECT_EQ(countColour(b.face(), red) + countColour(b.face(), blue), 0);
  b.setCaptionAlign(4);

  b.setCaptionStyle(0);
  b.setDisableDark(0x00FFFF00);   // cyan
  b.setDisableLight(0x00FF00FF);  // magenta
  b.setEnabled(false);            // embossed
  EXPECT_GT(countColour(b.face(), qRgb(0, 255, 255)), 0);
  EXPECT_GT(countColour(b.face(), qRgb(255, 0, 255)), 0);
  // Disabled, the caption is drawn in DisableDark and DisableLight only, never in ForeColor.
  EXPECT_EQ(countColour(b.face(), red), 0);
}

}  // namespace
