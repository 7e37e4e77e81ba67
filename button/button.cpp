/*
 * Implements a self-drawn push button. Each property setter stores its value, may redraw the
 * off-screen face image through DrawButton, and reports the change through propertyChanged unless
 * a saved design is being read. DrawButton builds background, picture, caption, border and focus
 * dots into face_, and paintEvent only copies face_ onto the widget. Qt mouse, key and focus
 * events become bit masks and twip coordinates for the face* handlers. These switch pictures, play
 * sounds, show the tooltip window and the description label, and emit the button's signals.
 * saveDesign and restoreDesign carry the properties as text in a PropertyBag.
 */
#include "button/button.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/about_box.h"
#include "button/button_geometry.h"
#include "button/gradient.h"
#include "button/sound.h"
#include "button/tooltip_window.h"

namespace vel {

namespace {

// Multiplying a pixel position by this gives the twip coordinates that the face* handlers and the
// signals carry.
constexpr double kTpp = fmt::kTwipsPerPixel;
// The starting face colour, the fill of blank surfaces, and the saved default of both BackColor
// and BackColor2.
constexpr quint32 kDesignGrey = 0x00C0C0C0;
// A caption equal to this text is not saved, and a design without a Caption key reads this text
// back.
const char* const kSavedCaption = "VD Button";
// The tooltip face used when a design has no ToolTipFont key.
const char* const kSavedToolTipFace = "MS Sans Serif";

// Bit mask for the mouse signals: left 1, right 2, middle 4, so left and right held together give
// 3. Any other button gives 0, which the press and release handlers ignore.
int vbButtons(Qt::MouseButtons b) {
  int r = 0;
  if (b & Qt::LeftButton) r |= 1;
  if (b & Qt::RightButton) r |= 2;
  if (b & Qt::MiddleButton) r |= 4;
  return r;
}

// Shift 1, Control 2, Alt 4, so Shift+Alt gives 5. Other modifiers add nothing.
int vbShift(Qt::KeyboardModifiers m) {
  int r = 0;
  if (m & Qt::ShiftModifier) r |= 1;
  if (m & Qt::ControlModifier) r |= 2;
  if (m & Qt::AltModifier) r |= 4;
  return r;
}

// The key codes of the keys that are not letters, digits or function keys.
constexpr std::pair<int, int> kKeyCodes[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
};

// The key code of a key as the keyboard events carry it.
int vbKeyCode(int key) {
  // Qt's values for A..Z and 0..9 already equal the uppercase ASCII codes, so they pass through
  // (Key_A is 65).
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  // Function keys count up from 112: F1 gives 112 and F5 gives 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  for (const auto& [qt, code] : kKeyCodes)
    if (qt == key) return code;
  // A key that is not in the table keeps its value if it is below 256. Otherwise it gives 0; this
  // applies to most of Qt's special keys, whose values lie far above 256.
  return key < 256 ? key : 0;
}

// The pointer shapes of MousePointer 0..15 (0: the default).
constexpr Qt::CursorShape kPointers[16] = {
    Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
    Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
    Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
    Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor,
};

// Values outside 0..15 fall back to the arrow. This includes 99, which applyMousePointer sends
// here when no icon is set.
Qt::CursorShape cursorShape(int pointer) {
  return pointer >= 0 && pointer < 16 ? kPointers[pointer] : Qt::ArrowCursor;
}

// Saved values as text.
QString encColor(quint32 c) { return QString::number(c); }
QString encInt(int v) { return QString::number(v); }
// True saves as -1. decBool reads it back as true because it is neither 0 nor False.
QString encBool(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }
// Stores the pixmap as PNG bytes in base64 text. decPicture reverses this.
QString encPicture(const QPixmap& p) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  p.save(&buf, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

// A missing key, or text that does not parse as a 64-bit integer, gives def. A parsed value is cut
// to 32 bits, so -1 becomes 0xFFFFFFFF.
quint32 decColor(const std::optional<QString>& v, quint32 def) {
  if (!v) return def;
  bool ok = false;
  const qint64 n = v->trimmed().toLongLong(&ok);
  return ok ? quint32(n) : def;
}
// Surrounding spaces are ignored. Missing text, non-integer text or text out of int range gives
// def.
int decInt(const std::optional<QString>& v, int def) {
  if (!v) return def;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? n : def;
}
// Only 0 or False (in any case) reads as false. Every other present text, including an empty one
// and -1, reads as true. Only a missing key gives def.
bool decBool(const std::optional<QString>& v, bool def) {
  if (!v) return def;
  const QString t = v->trimmed();
  return !(t == QLatin1String("0") || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0);
}
// Absent or empty text gives a null pixmap, and so does data that fails to load as PNG.
QPixmap decPicture(const std::optional<QString>& v) {
  QPixmap p;
  if (v && !v->isEmpty()) p.loadFromData(QByteArray::fromBase64(v->toLatin1()), "PNG");
  return p;
}

// An empty size gives a null image. DrawButton then stops before drawing anything, and DrawFocus
// does nothing.
QImage blankSurface(QSize size) {
  if (size.isEmpty()) return QImage();
  QImage img(size, QImage::Format_RGB32);
  img.fill(rgbOf(kDesignGrey));
  return img;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

Button::Button(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, mouseMoveEvent would see moves only while a button is held, and hover
  // pictures and the tooltip would never appear.
  setMouseTracking(true);
  // paintEvent draws face_ over the widget, so Qt skips erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  shortcut_ = new QShortcut(this);
  shortcut_->setContext(Qt::WindowShortcut);
  // The shortcut stays off until setAccessKey finds a key in the caption.
  shortcut_->setEnabled(false);
  connect(shortcut_, &QShortcut::activated, this, &Button::accessKeyPress);
  // The default size is 1000 by 400 twips, the same as sizeHint.
  resize(fmt::twipsToPixels(1000), fmt::twipsToPixels(400));
  // This runs last so the first DrawButton already has the final size.
  initProperties();
}

// Delegating first creates shortcut_ before setAccessKey uses it. This constructor emits no
// propertyChanged.
Button::Button(const QString& caption, QWidget* parent) : Button(parent) {
  caption_ = caption;
  setAccessKey(btn::accessKeyFrom(caption_, accessKey_));
  DrawButton();
}

Button::~Button() {
  // A button destroyed while hovered unloads the tooltip window it may have shown.
  if (over_) ToolTipWindow::unload();
}

QSize Button::sizeHint() const { return QSize(fmt::twipsToPixels(1000), fmt::twipsToPixels(400)); }

void Button::initProperties() {
  toolTipFont_ = QApplication::font();
  faceBackColor_ = kDesignGrey;
  clickPlayed_ = false;
  current_ = imgN_;
  DrawButton();
}

// ---------------------------------------------------------------- properties

void Button::notify(const QString& name) {
  // readProperties sets restoring_, so reading a design emits no propertyChanged for each
  // property.
  if (!restoring_) emit propertyChanged(name);
}

int Button::checked16(int value) const {
  // The throw happens before any field changes, so a rejected value leaves the button as it was.
  if (!btn::fitsInt16(value)) throw ButtonError(6, QStringLiteral("Overflow"));
  return value;
}

// A state picture that was never assigned leaves the current picture in place, so a button with no
// hover picture keeps showing its normal one.
void Button::useIfHeld(const QPixmap& picture) {
  if (!picture.isNull()) current_ = picture;
}

// Reads only the widget's own disabled flag. A button whose parent is disabled still counts as
// enabled here.
bool Button::isFaceEnabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

// writeProperties saves Font only when the font differs from this one.
QFont Button::hostFont() const {
  return parentWidget() ? parentWidget()->window()->font() : QApplication::font();
}

double Button::faceWidthTwips() const { return double(width()) * kTpp; }
double Button::faceHeightTwips() const { return double(height()) * kTpp; }

// Pictures for the hover, press and selected states use Look::Same, because they appear only when
// a handler switches current_.
template <typename T>
void Button::assign(T& field, const T& value, const char* name, Look look) {
  field = value;
  if (look == Look::Changes) DrawButton();
  notify(QString::fromLatin1(name));
}

// An empty key clears and disables the shortcut. Otherwise the shortcut is Alt with the key in
// uppercase, so key s becomes Alt+S.
void Button::setAccessKey(const QString& key) {
  accessKey_ = key;
  if (key.isEmpty()) {
    shortcut_->setKey(QKeySequence());
    shortcut_->setEnabled(false);
  } else {
    shortcut_->setKey(QKeySequence(QStringLiteral("Alt+") + key.toUpper()));
    shortcut_->setEnabled(true);
  }
}

void Button::setCaption(const QString& caption) {
  caption_ = caption;
  setAccessKey(btn::accessKeyFrom(caption_, accessKey_));
  DrawButton();
  notify(QStringLiteral("Caption"));
}

void Button::setBorderStyle(int style) {
  assign(borderStyle_, checked16(style), "BorderStyle", Look::Changes);
}

// backColor_ is the saved value and faceBackColor_ is what clearFace fills with. Both must change,
// so assign, which sets one field, is not used.
void Button::setBackColor(quint32 color) {
  backColor_ = color;
  faceBackColor_ = color;
  DrawButton();
  notify(QStringLiteral("BackColor"));
}

void Button::setForeColor(quint32 color) { assign(foreColor_, color, "ForeColor", Look::Changes); }

void Button::setBorderHighlight(quint32 color) {
  assign(borderHighlight_, color, "BorderHighlight", Look::Changes);
}

void Button::setBorderShadow(quint32 color) { assign(borderShadow_, color, "BorderShadow", Look::Changes); }

void Button::setForeColorHigh(quint32 color) {
  assign(foreColorHigh_, color, "ForeColorHigh", Look::Changes);
}

void Button::setForeColorShadow(quint32 color) {
  assign(foreColorShadow_, color, "ForeColorShadow", Look::Changes);
}

void Button::setDisableDark(quint32 color) {
  disableDark_ = color;
  // The disabled colours show only on a disabled face, so an enabled button skips the redraw.
  if (!isFaceEnabled()) DrawButton();
  notify(QStringLiteral("DisableDark"));
}

void Button::setDisableLight(quint32 color) {
  disableLight_ = color;
  if (!isFaceEnabled()) DrawButton();
  notify(QStringLiteral("DisableLight"));
}

void Button::setBackColor2(quint32 color) { assign(backColor2_, color, "BackColor2", Look::Changes); }

void Button::setBackColAngle(int degrees) {
  // The range check runs before clampAngle, so an out-of-range value throws instead of being
  // clamped.
  assign(backColAngle_, btn::clampAngle(checked16(degrees)), "BackColAngle", Look::Changes);
}

void Button::setBackStyle(int style) { assign(backStyle_, checked16(style), "BackStyle", Look::Changes); }

void Button::setPicture(const QPixmap& picture) {
  imgN_ = picture;
  current_ = imgN_;
  // While a design is read, the picture is only stored and the button is not resized;
  // readProperties handles the rest.
  if (buttonType_ == 3 && !restoring_) {
    // A picture button takes the size of its picture, which stays behind
    // its face.
    sizing_ = true;
    faceBackPicture_ = imgN_.toImage();
    current_ = imgN_;
    if (!imgN_.isNull()) resize(imgN_.size());
    sizing_ = false;
  }
  notify(QStringLiteral("Picture"));
  DrawButton();
}

void Button::setPicX(int twips) { assign(picX_, twips, "PicX", Look::Changes); }

void Button::setPicY(int twips) { assign(picY_, twips, "PicY", Look::Changes); }

// The state pictures do not redraw now; the mouse handlers show them on the next state change.
void Button::setPictureOver(const QPixmap& picture) { assign(imgO_, picture, "PictureOver", Look::Same); }

void Button::setPictureDisabled(const QPixmap& picture) {
  assign(imgD_, picture, "PictureDisabled", Look::Same);
}

void Button::setPictureMouseDown(const QPixmap& picture) {
  assign(imgDown_, picture, "PictureMouseDown", Look::Same);
}

void Button::setPictureSelected(const QPixmap& picture) {
  assign(imgS_, picture, "PictureSelected", Look::Same);
}

void Button::setPictureSelectedOver(const QPixmap& picture) {
  assign(imgSO_, picture, "PictureSelectedOver", Look::Same);
}

void Button::setHyperLink(const QVariant& link) { assign(hyperLink_, link, "HyperLink", Look::Same); }

void Button::setMaskPicture(const QPixmap& picture) {
  assign(maskPicture_, picture, "MaskPicture", Look::Same);
}

void Button::setMaskColor(quint32 color) { assign(maskColor_, color, "MaskColor", Look::Same); }

void Button::applyMousePointer() {
  // Pointer 99 uses the icon as the cursor. Pointer 0 restores the inherited cursor. Any other
  // value, including 99 with no icon, goes through cursorShape.
  if (mousePointer_ == 99 && !mouseIcon_.isNull())
    setCursor(QCursor(mouseIcon_));
  else if (mousePointer_ == 0)
    unsetCursor();
  else
    setCursor(cursorShape(mousePointer_));
}

void Button::setMousePointer(int pointer) {
  mousePointer_ = checked16(pointer);
  applyMousePointer();
  notify(QStringLiteral("MousePointer"));
}

void Button::setMouseIcon(const QPixmap& icon) {
  mouseIcon_ = icon;
  applyMousePointer();
  notify(QStringLiteral("MouseIcon"));
}

void Button::setToolTipTextEx(const QString& text) {
  assign(toolTipTextEx_, text, "ToolTipTextEx", Look::Same);
}

void Button::setToolTipBackCol(quint32 color) {
  assign(toolTipBackCol_, color, "ToolTipBackCol", Look::Same);
}

void Button::setToolTipForeCol(quint32 color) {
  assign(toolTipForeCol_, color, "ToolTipForeCol", Look::Same);
}

void Button::setToolTipHighlightCol(quint32 color) {
  assign(toolTipHighlightCol_, color, "ToolTipHighlightCol", Look::Same);
}

void Button::setToolTipShadowCol(quint32 color) {
  assign(toolTipShadowCol_, color, "ToolTipShadowCol", Look::Same);
}

void Button::setToolTipFont(const QFont& font) {
  // Only the family is taken; size and weight stay as set from the application font in
  // initProperties.
  toolTipFont_.setFamily(font.family());
  notify(QStringLiteral("ToolTipFont"));
}

void Button::setToolTipSeconds(int seconds) {
  // The range check throws first. Only an accepted value is clamped by clampSeconds.
  assign(toolTipSeconds_, btn::clampSeconds(checked16(seconds)), "ToolTipSeconds", Look::Same);
}

void Button::setButDescription(const QString& text) {
  assign(butDescription_, text, "ButDescription", Look::Same);
}

void Button::setButDscrpCtrl(const QString& name) { assign(butDscrpCtrl_, name, "ButDscrpCtrl", Look::Same); }

void Button::setButtonType(int type) { assign(buttonType_, checked16(type), "ButtonType", Look::Changes); }

void Button::setFocusIndicator(bool on) { assign(focusIndicator_, on, "FocusIndicator", Look::Same); }

void Button::setFocusStyle(int style) { assign(focusStyle_, checked16(style), "FocusStyle", Look::Same); }

void Button::setFocusColor(quint32 color) { assign(focusColor_, color, "FocusColor", Look::Same); }

void Button::setSelected(bool on) {
  selected_ = on;
  // A disabled button records the flag but keeps its face until it is enabled again.
  if (isFaceEnabled()) {
    faceBackPicture_ = (on ? imgS_ : imgN_).toImage();
    DrawButton();
  }
  notify(QStringLiteral("Selected"));
}

void Button::setCaptionStyle(int style) {
  assign(captionStyle_, checked16(style), "CaptionStyle", Look::Changes);
}

void Button::setCaptionAlign(int align) {
  assign(captionAlign_, checked16(align), "CaptionAlign", Look::Changes);
}

void Button::setSingleLineCaption(bool on) { assign(singleLineCaption_, on, "SingleLineCaption", Look::Changes); }

void Button::setSoundClick(const QString& path) { assign(soundClick_, path, "SoundClick", Look::Same); }

void Button::setSoundOver(const QString& path) { assign(soundOver_, path, "SoundOver", Look::Same); }

// winId makes Qt create a native window for the widget if it has none.
quintptr Button::hWnd() { return quintptr(winId()); }

void Button::Refresh() { update(); }

void Button::ShowAboutBox() {
  // If the dialog is destroyed while modal, box.data() is null and the delete does nothing.
  QPointer<AboutBox> box = new AboutBox();
  ShowModal(box);
  delete box.data();
}

void Button::click() {
  // A click from code emits Click only when enabled, with no press picture and no sound.
  if (isFaceEnabled()) faceClick();
}

// ---------------------------------------------------------------- saved design

void Button::writeProperties(PropertyBag& bag) const {
  // Only values that differ from their saved default are written. readProperties falls back to the
  // same defaults, so a missing key restores the same value.
  auto put = [&](const char* key, const QString& value, const QString& savedDefault) {
    if (value != savedDefault) bag.write(QString::fromLatin1(key), value);
  };
  // Null pictures are left out of the bag.
  auto putPicture = [&](const char* key, const QPixmap& p) {
    if (!p.isNull()) bag.write(QString::fromLatin1(key), encPicture(p));
  };
  put("Enabled", encBool(isFaceEnabled()), encBool(true));
  if (!(font() == hostFont())) bag.write(QStringLiteral("Font"), font().toString());
  put("BorderStyle", encInt(borderStyle_), encInt(0));
  put("Caption", caption_, QString::fromLatin1(kSavedCaption));
  putPicture("Picture", imgN_);
  put("PicX", encInt(picX_), encInt(0));
  put("PicY", encInt(picY_), encInt(0));
  put("BackColor", encColor(backColor_), encColor(kDesignGrey));
  put("BackColor2", encColor(backColor2_), encColor(kDesignGrey));
  put("BackColAngle", encInt(backColAngle_), encInt(305));
  put("BackStyle", encInt(backStyle_), encInt(0));
  put("BorderHighlight", encColor(borderHighlight_), encColor(0x00FFFFFF));
  put("BorderShadow", encColor(borderShadow_), encColor(0));
  // Any valid link is written as text, even an empty one.
  if (hyperLink_.isValid()) bag.write(QStringLiteral("HyperLink"), hyperLink_.toString());
  putPicture("MaskPicture", maskPicture_);
  put("MaskColor", encColor(maskColor_), encColor(0));
  put("MousePointer", encInt(mousePointer_), encInt(0));
  putPicture("MouseIcon", mouseIcon_);
  put("ToolTipText", toolTipTextEx_, QString());
  put("ButDescription", butDescription_, QString());
  put("ButDscrpCtrl", butDscrpCtrl_, QString());
  put("ButtonType", encInt(buttonType_), encInt(0));
  put("FocusIndicator", encBool(focusIndicator_), encBool(true));
  put("FocusStyle", encInt(focusStyle_), encInt(0));
  put("FocusColor", encColor(focusColor_), encColor(0));
  putPicture("PictureOver", imgO_);
  putPicture("PictureDisabled", imgD_);
  putPicture("PictureMouseDown", imgDown_);
  putPicture("PictureSelected", imgS_);
  putPicture("PictureSelectedOver", imgSO_);
  put("Selected", encBool(selected_), encBool(false));
  put("ForeColorShadow", encColor(foreColorShadow_), encColor(0x00808080));
  put("CaptionStyle", encInt(captionStyle_), encInt(0));
  put("CaptionAlign", encInt(captionAlign_), encInt(4));
  put("ForeColor", encColor(foreColor_), encColor(0));
  put("ForeColorHigh", encColor(foreColorHigh_), encColor(0));
  put("ToolTipBackCol", encColor(toolTipBackCol_), encColor(0x00E7FFFF));
  put("ToolTipForeCol", encColor(toolTipForeCol_), encColor(0));
  put("ToolTipHighlightCol", encColor(toolTipHighlightCol_), encColor(0x00FFFFFF));
  put("ToolTipShadowCol", encColor(toolTipShadowCol_), encColor(0x00808080));
  // The whole font object is kept; it never equals the default, which is
  // only a face name.
  bag.write(QStringLiteral("ToolTipFont"), toolTipFont_.toString());
  put("ToolTipSeconds", encInt(toolTipSeconds_), encInt(3));
  put("DisableDark", encColor(disableDark_), encColor(0x00808080));
  put("DisableLight", encColor(disableLight_), encColor(0x00FFFFFF));
  put("SoundClick", soundClick_, QString());
  put("SoundOver", soundOver_, QString());
}

void Button::readProperties(const PropertyBag& bag) {
  auto get = [&](const char* key) { return bag.read(QString::fromLatin1(key)); };
  // While this is set, the setEnabled and setFont calls below neither notify nor redraw, and
  // setPicture would not resize. The button is drawn once, at the end.
  restoring_ = true;

  setEnabled(decBool(get("Enabled"), true));
  // Keeps changeEvent's stored state in step, so the next EnabledChange is compared with the state
  // just read.
  enabled_ = isFaceEnabled();
  if (const auto f = get("Font")) {
    QFont font;
    font.fromString(*f);
    setFont(font);
  } else {
    setFont(QFont());  // the host window's font
  }
  borderStyle_ = decInt(get("BorderStyle"), 0);
  caption_ = get("Caption").value_or(QString::fromLatin1(kSavedCaption));
  // The picture as assigned; the button type is not read yet, so nothing
  // is resized.
  imgN_ = decPicture(get("Picture"));
  current_ = imgN_;
  picX_ = decInt(get("PicX"), 0);
  picY_ = decInt(get("PicY"), 0);
  backColor_ = decColor(get("BackColor"), kDesignGrey);
  // Like setBackColor, the face colour follows BackColor.
  faceBackColor_ = backColor_;
  backColor2_ = decColor(get("BackColor2"), kDesignGrey);
  backColAngle_ = decInt(get("BackColAngle"), 305);
  backStyle_ = decInt(get("BackStyle"), 0);
  borderHighlight_ = decColor(get("BorderHighlight"), 0x00FFFFFF);
  borderShadow_ = decColor(get("BorderShadow"), 0);
  hyperLink_ = get("HyperLink") ? QVariant(*get("HyperLink")) : QVariant();
  maskPicture_ = decPicture(get("MaskPicture"));
  maskColor_ = decColor(get("MaskColor"), 0);
  mousePointer_ = decInt(get("MousePointer"), 0);
  mouseIcon_ = decPicture(get("MouseIcon"));
  // Runs after both MousePointer and MouseIcon are read, so pointer 99 can find its icon.
  applyMousePointer();
  toolTipTextEx_ = get("ToolTipText").value_or(QString());
  butDescription_ = get("ButDescription").value_or(QString());
  butDscrpCtrl_ = get("ButDscrpCtrl").value_or(QString());
  buttonType_ = decInt(get("ButtonType"), 0);
  focusIndicator_ = decBool(get("FocusIndicator"), true);
  focusStyle_ = decInt(get("FocusStyle"), 0);
  focusColor_ = decColor(get("FocusColor"), 0);
  imgO_ = decPicture(get("PictureOver"));
  imgD_ = decPicture(get("PictureDisabled"));
  imgDown_ = decPicture(get("PictureMouseDown"));
  imgS_ = decPicture(get("PictureSelected"));
  imgSO_ = decPicture(get("PictureSelectedOver"));
  selected_ = decBool(get("Selected"), false);
  foreColorShadow_ = decColor(get("ForeColorShadow"), 0x00808080);
  captionStyle_ = decInt(get("CaptionStyle"), 0);
  captionAlign_ = decInt(get("CaptionAlign"), 4);
  foreColor_ = decColor(get("ForeColor"), 0);
  foreColorHigh_ = decColor(get("ForeColorHigh"), 0);
  toolTipBackCol_ = decColor(get("ToolTipBackCol"), 0x00E7FFFF);
  toolTipForeCol_ = decColor(get("ToolTipForeCol"), 0);
  toolTipHighlightCol_ = decColor(get("ToolTipHighlightCol"), 0x00FFFFFF);
  toolTipShadowCol_ = decColor(get("ToolTipShadowCol"), 0x00808080);
  if (const auto f = get("ToolTipFont")) {
    QFont saved;
    saved.fromString(*f);
    toolTipFont_.setFamily(saved.family());
  } else {
    toolTipFont_.setFamily(QString::fromLatin1(kSavedToolTipFace));
  }
  toolTipSeconds_ = decInt(get("ToolTipSeconds"), 3);
  disableDark_ = decColor(get("DisableDark"), 0x00808080);
  disableLight_ = decColor(get("DisableLight"), 0x00FFFFFF);
  soundClick_ = get("SoundClick").value_or(QString());
  soundOver_ = get("SoundOver").value_or(QString());

  // The access key is derived only after the caption is known.
  setAccessKey(btn::accessKeyFrom(caption_, accessKey_));
  // Unlike useIfHeld, this also takes a null disabled picture. DrawButton draws no picture when
  // current_ is null.
  if (!isFaceEnabled()) current_ = imgD_;
  // restoring_ is cleared before the final draw, so the draw runs as usual.
  restoring_ = false;
  DrawButton();
}

PropertyBag Button::saveDesign() const {
  PropertyBag bag;
  // The size comes first, as rounded twips of the widget's pixel size.
  bag.write(QStringLiteral("_extentx"), encInt(int(fmt::roundToInt(faceWidthTwips()))));
  bag.write(QStringLiteral("_extenty"), encInt(int(fmt::roundToInt(faceHeightTwips()))));
  writeProperties(bag);
  return bag;
}

void Button::restoreDesign(const PropertyBag& bag) {
  // Properties are read first. For a picture button the stored extent then decides the size.
  readProperties(bag);
  const auto w = bag.read(QStringLiteral("_extentx"));
  const auto h = bag.read(QStringLiteral("_extenty"));
  // The button is resized only when both keys exist. Text that does not parse falls back to 1000
  // or 400 twips.
  if (w && h) resize(fmt::twipsToPixels(decInt(w, 1000)), fmt::twipsToPixels(decInt(h, 400)));
}

// ---------------------------------------------------------------- drawing

void Button::clearFace() {
  // Fills with faceBackColor_, then draws faceBackPicture_ unscaled at the top left.
  face_.fill(toQColor(faceBackColor_).rgb());
  if (!faceBackPicture_.isNull()) {
    QPainter p(&face_);
    p.drawImage(0, 0, faceBackPicture_);
  }
}

void Button::paintCaption(const QRect& rect, int format, quint32 color, const QString& text) {
  Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
  // Only the low two bits of format choose the alignment: left, centre or right.
  if ((format & 3) == btn::kDtCenter)
    align = Qt::AlignTop | Qt::AlignHCenter;
  else if ((format & 3) == btn::kDtRight)
    align = Qt::AlignTop | Qt::AlignRight;
  if (rect.width() <= 0 || rect.height() <= 0) return;
  QPainter p(&face_);
  p.setFont(font());
  p.setPen(toQColor(color));
  p.setClipRect(rect);
  // Text wraps at word breaks, and an ampersand underlines the next character instead of being
  // drawn.
  p.drawText(rect, int(align) | Qt::TextWordWrap | Qt::TextShowMnemonic, text);
}

void Button::DrawButton() {
  // Counts every call, including the ones that stop early below.
  ++redraws_;
  // The surfaces are rebuilt only when the size changes. A zero size leaves face_ null, and
  // drawing stops.
  if (face_.size() != size()) face_ = blankSurface(size());
  if (picMem_.size() != size()) picMem_ = blankSurface(size());
  if (face_.isNull()) return;

  QString text = btn::captionToDraw(caption_);
  const bool enabled = isFaceEnabled();
  // A pressed button moves its picture 15 twips right and down, and the layout moves one pixel.
  const int off = pressed_ ? 1 : 0;
  clearFace();

  // Type 0 draws its background from BackStyle: 0 uses the plain colour and drops any picture
  // background, and 1 uses the gradient. Type 3 draws its picture at the origin. Other types keep
  // only what clearFace painted.
  switch (buttonType_) {
    case 0:
      if (backStyle_ == 0) {
        faceBackPicture_ = QImage();
        faceBackColor_ = backColor_;
        clearFace();
      } else if (backStyle_ == 1) {
        picMem_.fill(rgbOf(kDesignGrey));
        DrawLinear();
        // The gradient is drawn into picMem_ and copied. It becomes the face background that
        // clearFace repaints.
        faceBackPicture_ = picMem_.copy();
        clearFace();
      }
      if (!imgN_.isNull() && !current_.isNull()) {
        QPainter p(&face_);
        p.drawPixmap(btn::twipsToPixel(picX_ + 15 * off, picY_ + 15 * off), current_);
      }
      break;
    case 3:
      clearFace();
      if (!imgN_.isNull() && !current_.isNull()) {
        QPainter p(&face_);
        p.drawPixmap(0, 0, current_);
      }
      break;
    default:
      break;
  }

  // The caption's height, measured as a left-aligned, word-broken text in
  // the unplaced text rectangle.
  const int r = picMem_.width();
  const int b = picMem_.height();
  // An inset of 3 pixels on each side of the face. For a 100 by 40 face the corners are (3,3) and
  // (97,37), plus one pixel when pressed.
  const QRect measure = btn::WinRect{3 + off, 3 + off, r - 3 + off, b - 3 + off}.toQRect();
  if (singleLineCaption_)
    text = QFontMetrics(font()).elidedText(text, Qt::ElideRight, std::max(1, measure.width()), Qt::TextShowMnemonic);
  // g is the height of the wrapped caption, measured with an almost unlimited height so that no
  // line is cut off.
  const int g =
      QFontMetrics(font())
          .boundingRect(QRect(measure.topLeft(), QSize(std::max(1, measure.width()), 1 << 20)),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, text)
          .height();
  // When layout.format is empty, neither the shadow nor the caption is painted.
  const btn::CaptionLayout layout = btn::captionLayout(r, b, g, captionAlign_, pressed_, enabled);

  // The shadow is painted first so that the caption lies on top of it. A disabled button always
  // gets one, in DisableLight.
  if (captionStyle_ == 1 || !enabled) {
    const quint32 shadow = enabled ? foreColorShadow_ : disableLight_;
    if (layout.format) paintCaption(layout.shadow.toQRect(), *layout.format, shadow, text);
  }
  // Disabled text uses DisableDark. Otherwise a hovered button uses ForeColorHigh and the rest use
  // ForeColor.
  const quint32 color = !enabled ? disableDark_ : (over_ ? foreColorHigh_ : foreColor_);
  if (layout.format) paintCaption(layout.text.toQRect(), *layout.format, color, text);

  // Only type 0 gets a border.
  if (buttonType_ == 0) DrawBorder();
  // Focus dots are drawn last so nothing covers them.
  if (hasFocusRect_) {
    const QRect f = btn::focusRectTwips(faceWidthTwips(), faceHeightTwips());
    DrawFocus(f.left(), f.top(), f.right(), f.bottom(), false, focusColor_);
  }
  Refresh();
}

void Button::DrawBorder() {
  // borderBoxes works in twips; each box is turned into pixels before it is filled.
  const int w = int(fmt::roundToInt(faceWidthTwips()));
  const int h = int(fmt::roundToInt(faceHeightTwips()));
  QPainter p(&face_);
  for (const btn::TwipBox& box :
       btn::borderBoxes(borderStyle_, w, h, pressed_, over_, borderHighlight_, borderShadow_))
    p.fillRect(btn::boxToPixels(box), toQColor(box.color));
}

void Button::DrawFocus(int mX1, int mY1, int mX2, int mY2, bool mInvert, quint32 mColor) {
  if (face_.isNull()) return;
  const QRgb dot = toQColor(mColor).rgb();
  // Dots that fall outside the face are skipped. Inverting flips the RGB bits and keeps full
  // alpha, so white becomes black.
  for (const QPoint& t : btn::focusDots(mX1, mY1, mX2, mY2)) {
    const QPoint px = btn::twipsToPixel(t.x(), t.y());
    if (!face_.rect().contains(px)) continue;
    if (mInvert)
      face_.setPixel(px, (~face_.pixel(px) & 0x00FFFFFFu) | 0xFF000000u);
    else
      face_.setPixel(px, dot);
  }
  update();
}

void Button::DrawLinear() {
  // The gradient object is created on first use and then reused.
  if (!gradient_) gradient_ = std::make_unique<Gradient>();
  gradient_->setAngle(float(backColAngle_));
  gradient_->setColor1(backColor_);
  gradient_->setColor2(backColor2_);
  // The face is drawn while the button paints, where no box may open: a
  // failure of the sweep is shown once the painting is over.
  QString failure;
  gradient_->Draw(&picMem_, &failure);
  // gradientBoxPending_ queues only one box while repeated redraws keep failing, until that box
  // has been shown.
  if (failure.isEmpty() || gradientBoxPending_) return;
  gradientBoxPending_ = true;
  // The queued call runs MsgBox after control returns to the event loop, outside the painting.
  QMetaObject::invokeMethod(
      this,
      [this, failure] {
        gradientBoxPending_ = false;
        MsgBox(failure, vbExclamation, QStringLiteral("GradientRect"));
      },
      Qt::QueuedConnection);
}

void Button::paintEvent(QPaintEvent*) {
  // Catches size changes that were not drawn, for example those made while sizing_ was set.
  if (face_.size() != size()) DrawButton();
  QPainter p(this);
  if (!face_.isNull()) p.drawImage(0, 0, face_);
}

void Button::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A resize made by setPicture is not drawn here; setPicture draws once itself.
  if (!sizing_) DrawButton();
}

void Button::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    // Font changes made by readProperties stay silent; it draws once at its end.
    if (!restoring_) {
      DrawButton();
      notify(QStringLiteral("Font"));
    }
    return;
  }
  if (e->type() != QEvent::EnabledChange) return;
  const bool own = isFaceEnabled();
  // If a parent was disabled but the button's own flag did not change, or a design is being read,
  // only the stored state is updated.
  if (own == enabled_ || restoring_) {
    enabled_ = own;
    return;
  }
  enabled_ = own;
  // Types 0 and 1 switch between the normal and disabled pictures. A missing disabled picture
  // keeps the current one.
  if (buttonType_ == 0 || buttonType_ == 1) {
    if (own)
      current_ = imgN_;
    else
      useIfHeld(imgD_);
  }
  if (!own && (over_ || pressed_)) {
    // A button disabled under the pointer is no longer hovered or pressed.
    const bool wasOver = over_;
    over_ = false;
    pressed_ = false;
    clickArmed_ = false;
    if (wasOver) {
      ToolTipWindow::unload();
      ShowDescription(QString());
    }
  }
  DrawButton();
  notify(QStringLiteral("Enabled"));
}

// ---------------------------------------------------------------- interaction

void Button::faceMouseDown(int button, int shift, float x, float y) {
  // MouseDown is emitted even when the button is disabled.
  emit MouseDown(button, shift, x, y);
  switch (buttonType_) {
    case 0:
    case 3:
      // Only types 0 and 3 show a pressed face, and only for the left button.
      if (isFaceEnabled() && button == 1) {
        useIfHeld(imgDown_);
        pressed_ = true;
        DrawButton();
        repaint();  // the pressed face shows at once
      }
      break;
    case 1:
      // Type 1 toggles the flag directly, with no redraw and no propertyChanged.
      selected_ = !selected_;
      break;
    default:
      break;
  }
  if (isFaceEnabled()) {
    PlayWave(soundClick_);
    // clickPlayed_ makes the next hover entry skip the hover sound once, so the two sounds do not
    // play together.
    clickPlayed_ = true;
  }
}

void Button::faceMouseMove(int button, int shift, float x, float y) {
  // The global pointer position is worked out from the twips first; showToolTip uses it to place
  // the tip.
  const QPoint pointer = mapToGlobal(QPoint(int(fmt::roundToInt(x / kTpp)), int(fmt::roundToInt(y / kTpp))));
  emit MouseMove(button, shift, x, y);
  if (!isFaceEnabled()) return;

  // Points exactly on an edge count as inside.
  const bool outside = x < 0 || x > faceWidthTwips() || y < 0 || y > faceHeightTwips();
  if (outside) {
    over_ = false;
    // An unselected button goes back to its normal picture, unpressed, and is redrawn. A selected
    // button takes its selected picture and is not redrawn.
    if (!selected_) {
      useIfHeld(imgN_);
      pressed_ = false;
      DrawButton();
    } else {
      useIfHeld(imgS_);
    }
    ToolTipWindow::unload();
    ShowDescription(QString());
    return;
  }
  // Once hovered, further moves inside do nothing. Pictures, sound, description and tooltip are
  // handled only when the pointer enters.
  if (over_) return;

  over_ = true;
  // Entering with the left button held, as when dragging back onto a pressed button, shows the
  // pressed face. A plain entry shows the hover picture and plays the hover sound.
  if (!selected_ && button == 1) {
    useIfHeld(imgDown_);
    pressed_ = true;
  } else if (!selected_) {
    useIfHeld(imgO_);
    pressed_ = false;
    if (clickPlayed_)
      clickPlayed_ = false;
    else
      PlayWave(soundOver_);
  }
  // A selected button takes its selected-hover picture without a redraw.
  if (!selected_)
    DrawButton();
  else
    useIfHeld(imgSO_);
  if (!butDescription_.trimmed().isEmpty()) ShowDescription(butDescription_);
  // Blank tooltip text shows no tip. The description above is still shown.
  if (toolTipTextEx_.trimmed().isEmpty()) return;
  showToolTip(pointer);
}

void Button::faceMouseUp(int button, int shift, float x, float y) {
  emit MouseUp(button, shift, x, y);
  // pressed_ is cleared even while disabled. over_ is cleared so the next move inside counts as a
  // new entry.
  pressed_ = false;
  if (!isFaceEnabled()) return;
  over_ = false;
  if (!selected_) {
    useIfHeld(imgN_);
    DrawButton();
  } else {
    useIfHeld(imgS_);
  }
  ToolTipWindow::unload();
}

void Button::faceClick() { emit Click(); }

void Button::faceDblClick() { emit DblClick(); }

void Button::faceKeyDown(int keyCode, int shift) { emit KeyDown(keyCode, shift); }

void Button::faceKeyUp(int keyCode, int shift) { emit KeyUp(keyCode, shift); }

void Button::faceKeyPress(int keyAscii) {
  // Only Space and Enter click a focused button: any other key (Escape, a
  // letter typed into the wrong control) would run the command unasked.
  const bool clicks = keyAscii == 13 || keyAscii == 32;
  // KeyPress is emitted before the click, for every key that arrives here.
  emit KeyPress(keyAscii);
  if (clicks) faceClick();
}

void Button::faceGotFocus() {
  // The rect is drawn only when FocusIndicator is on and only once, however often focus returns.
  if (focusIndicator_ && !hasFocusRect_) {
    hasFocusRect_ = true;
    DrawButton();
  }
}

void Button::faceLostFocus() {
  ToolTipWindow::unload();
  ShowDescription(QString());
  hasFocusRect_ = false;
  DrawButton();
}

void Button::accessKeyPress() {
  // A disabled button does not answer its access key.
  if (isFaceEnabled()) faceClick();
}

void Button::showToolTip(QPoint pointer) {
  // The screen falls back from the one under the pointer to the button's own, then to the primary
  // one. With no screen, the work area is empty.
  QScreen* scr = QGuiApplication::screenAt(pointer);
  if (!scr) scr = screen();
  if (!scr) scr = QGuiApplication::primaryScreen();
  const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 0, 0);
  // Right and bottom are left plus width and top plus height.
  const btn::WinRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};

  ToolTipWindow* tip = ToolTipWindow::load();
  // Only the family is copied, so the tip label keeps its own size.
  QFont f = tip->lblTip->font();
  f.setFamily(toolTipFont_.family());
  tip->lblTip->setFont(f);
  tip->lblTip->setText(toolTipTextEx_);
  tip->setBackColor(toolTipBackCol_);
  QPalette pal = tip->lblTip->palette();
  pal.setColor(QPalette::WindowText, toQColor(toolTipForeCol_));
  tip->lblTip->setPalette(pal);
  tip->LLeft->borderColor = toolTipHighlightCol_;
  tip->LTop->borderColor = toolTipHighlightCol_;
  tip->LRight->borderColor = toolTipShadowCol_;
  tip->LBottom->borderColor = toolTipShadowCol_;
  tip->setLifeMilliseconds(toolTipSeconds_ * 1000);

  tip->lblTip->adjustSize();
  // The tip is the label's size plus a 120-twip width margin and a 30-twip height margin.
  const double w = double(tip->lblTip->width()) * kTpp + 120;
  const double h = double(tip->lblTip->height()) * kTpp + 30;
  tip->setSizeTwips(w, h);
  const btn::TipPlacement at = btn::placeToolTip(work, kTpp, kTpp, pointer, w, h);
  tip->moveTwips(at.left, at.top);
  tip->show();
  tip->raise();
}

void Button::ShowDescription(const QString& text) {
  if (butDscrpCtrl_.isEmpty()) return;
  QWidget* host = window();
  // Finds the first widget in the window whose object name matches. Only a QLabel receives the
  // text; a widget of another kind with that name ends the search unchanged.
  for (QWidget* w : host->findChildren<QWidget*>()) {
    if (w->objectName() != butDscrpCtrl_) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      label->clear();
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(false);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // The text is plain, unwrapped and set 30 twips in from the top left.
      label->setContentsMargins(fmt::twipsToPixels(30), fmt::twipsToPixels(30), 0, 0);
      label->setText(text);
    }
    return;
  }
}

// ---------------------------------------------------------------- Qt events

void Button::mousePressEvent(QMouseEvent* e) {
  const int b = vbButtons(e->button());
  // Buttons that have no bit in the mask are ignored entirely.
  if (!b) return;
  faceMouseDown(b, vbShift(e->modifiers()), float(e->position().x() * kTpp), float(e->position().y() * kTpp));
  // Armed after faceMouseDown, and only for the left button. Disabling the button under the
  // pointer disarms it in changeEvent.
  clickArmed_ = e->button() == Qt::LeftButton;
}

void Button::mouseReleaseEvent(QMouseEvent* e) {
  const int b = vbButtons(e->button());
  if (!b) return;
  faceMouseUp(b, vbShift(e->modifiers()), float(e->position().x() * kTpp), float(e->position().y() * kTpp));
  if (e->button() == Qt::LeftButton && clickArmed_) {
    clickArmed_ = false;
    // Click fires only if the release is inside the widget, so dragging off before letting go
    // cancels it.
    if (rect().contains(e->position().toPoint()) && isFaceEnabled()) faceClick();
  }
}

void Button::mouseDoubleClickEvent(QMouseEvent* e) {
  // A non-left double press is treated as one more press.
  if (e->button() != Qt::LeftButton) {
    mousePressEvent(e);
    return;
  }
  // The second press of a double click raises DblClick in place of a press.
  clickArmed_ = false;
  faceDblClick();
}

void Button::mouseMoveEvent(QMouseEvent* e) {
  const QPointF p = e->position();
  // Moves outside the face count only while the pointer is held over it.
  if (!over_ && !rect().contains(p.toPoint())) return;
  // Passes the buttons currently held, not the one that changed, so that an entry with the left
  // button down is seen.
  faceMouseMove(vbButtons(e->buttons()), vbShift(e->modifiers()), float(p.x() * kTpp), float(p.y() * kTpp));
}

void Button::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (!over_ || !isFaceEnabled()) return;
  // If the cursor is still inside the widget, (-1,-1) makes faceMouseMove treat the leave as a
  // move outside.
  QPoint p = mapFromGlobal(QCursor::pos());
  if (rect().contains(p)) p = QPoint(-1, -1);
  faceMouseMove(vbButtons(QGuiApplication::mouseButtons()), vbShift(QGuiApplication::keyboardModifiers()),
                float(p.x() * kTpp), float(p.y() * kTpp));
}

void Button::keyPressEvent(QKeyEvent* e) {
  // KeyDown is emitted for every key, including repeats.
  faceKeyDown(vbKeyCode(e->key()), vbShift(e->modifiers()));
  const QString t = e->text();
  // Only characters from 1 to 255 typed without Alt become KeyPress. Alt combinations stay with
  // the access-key shortcuts.
  if (!(e->modifiers() & Qt::AltModifier) && !t.isEmpty() && t.at(0).unicode() > 0 &&
      t.at(0).unicode() < 256) {
    faceKeyPress(t.at(0).unicode());
    e->accept();
    return;
  }
  // Ignored keys go on to the parent widgets.
  e->ignore();
}

void Button::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat releases are skipped, so KeyUp comes once for each real release.
  if (e->isAutoRepeat()) return;
  faceKeyUp(vbKeyCode(e->key()), vbShift(e->modifiers()));
}

void Button::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  faceGotFocus();
}

void Button::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  faceLostFocus();
}

}  // namespace vel
