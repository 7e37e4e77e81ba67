// The program's own push button: a face drawn off screen with its background
// (solid or gradient), state picture, caption (shadowed, embossed while
// disabled), border and focus dots; hover, press and option-button states;
// a tool-tip popup, a description line printed into a label of the host
// window, click and over sounds, and the about box.
//
// Colours are &H00BBGGRR& values or system colours &H800000xx&. Positions
// (PicX, PicY, mouse X and Y, focus corners) are twips, 15 to the pixel.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "app/ui/colors.h"
#include "button/property_bag.h"

class QShortcut;

namespace vel {

class Gradient;

// An error returned to the caller of a property assignment (6: a value that
// does not fit the property's 16 bits).
class ButtonError : public std::runtime_error {
 public:
  ButtonError(int number, const QString& description)
      : std::runtime_error(description.toStdString()), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

class Button : public QWidget {
  Q_OBJECT
 public:
  // A newly placed button: 1000 x 400 twips, every property at its value for
  // a new instance, the given caption.
  explicit Button(QWidget* parent = nullptr);
  Button(const QString& caption, QWidget* parent = nullptr);
  ~Button() override;

  QSize sizeHint() const override;

  // ---- Properties. Every assignment tells propertyChanged(name); those that
  // change the look redraw the face. Enabled, Visible and Font are the
  // widget's own (an explicit disable draws the face disabled).
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  int borderStyle() const { return borderStyle_; }
  void setBorderStyle(int style);  // 0..6; see the border styles
  quint32 backColor() const { return backColor_; }
  void setBackColor(quint32 color);
  quint32 foreColor() const { return foreColor_; }
  void setForeColor(quint32 color);
  quint32 borderHighlight() const { return borderHighlight_; }
  void setBorderHighlight(quint32 color);
  quint32 borderShadow() const { return borderShadow_; }
  void setBorderShadow(quint32 color);

  quint32 foreColorHigh() const { return foreColorHigh_; }
  void setForeColorHigh(quint32 color);
  quint32 foreColorShadow() const { return foreColorShadow_; }
  void setForeColorShadow(quint32 color);
  quint32 disableDark() const { return disableDark_; }
  void setDisableDark(quint32 color);
  quint32 disableLight() const { return disableLight_; }
  void setDisableLight(quint32 color);
  quint32 backColor2() const { return backColor2_; }
  void setBackColor2(quint32 color);
  int backColAngle() const { return backColAngle_; }
  void setBackColAngle(int degrees);  // clamped to 0..360
  int backStyle() const { return backStyle_; }
  void setBackStyle(int style);  // 0 solid, 1 gradient

  QPixmap picture() const { return imgN_; }
  void setPicture(const QPixmap& picture);
  int picX() const { return picX_; }
  void setPicX(int twips);
  int picY() const { return picY_; }
  void setPicY(int twips);
  QPixmap pictureOver() const { return imgO_; }
  void setPictureOver(const QPixmap& picture);
  QPixmap pictureDisabled() const { return imgD_; }
  void setPictureDisabled(const QPixmap& picture);
  QPixmap pictureMouseDown() const { return imgDown_; }
  void setPictureMouseDown(const QPixmap& picture);
  QPixmap pictureSelected() const { return imgS_; }
  void setPictureSelected(const QPixmap& picture);
  QPixmap pictureSelectedOver() const { return imgSO_; }
  void setPictureSelectedOver(const QPixmap& picture);

  QVariant hyperLink() const { return hyperLink_; }
  void setHyperLink(const QVariant& link);
  QPixmap maskPicture() const { return maskPicture_; }
  void setMaskPicture(const QPixmap& picture);
  quint32 maskColor() const { return maskColor_; }
  void setMaskColor(quint32 color);
  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int pointer);  // 0 default ... 15, 99 custom (MouseIcon)
  QPixmap mouseIcon() const { return mouseIcon_; }
  void setMouseIcon(const QPixmap& icon);

  QString toolTipTextEx() const { return toolTipTextEx_; }
  void setToolTipTextEx(const QString& text);
  quint32 toolTipBackCol() const { return toolTipBackCol_; }
  void setToolTipBackCol(quint32 color);
  quint32 toolTipForeCol() const { return toolTipForeCol_; }
  void setToolTipForeCol(quint32 color);
  quint32 toolTipHighlightCol() const { return toolTipHighlightCol_; }
  void setToolTipHighlightCol(quint32 color);
  quint32 toolTipShadowCol() const { return toolTipShadowCol_; }
  void setToolTipShadowCol(quint32 color);
  QFont toolTipFont() const { return toolTipFont_; }
  // Takes only the face name of the font.
  void setToolTipFont(const QFont& font);
  int toolTipSeconds() const { return toolTipSeconds_; }
  void setToolTipSeconds(int seconds);  // clamped to 0..60

  QString butDescription() const { return butDescription_; }
  void setButDescription(const QString& text);
  QString butDscrpCtrl() const { return butDscrpCtrl_; }
  void setButDscrpCtrl(const QString& name);

  int buttonType() const { return buttonType_; }
  void setButtonType(int type);  // 0 normal, 1 option, 2 hyperlink, 3 picture
  bool focusIndicator() const { return focusIndicator_; }
  void setFocusIndicator(bool on);
  int focusStyle() const { return focusStyle_; }
  void setFocusStyle(int style);
  quint32 focusColor() const { return focusColor_; }
  void setFocusColor(quint32 color);
  bool selected() const { return selected_; }
  void setSelected(bool on);
  int captionStyle() const { return captionStyle_; }
  void setCaptionStyle(int style);  // 1 shadowed
  int captionAlign() const { return captionAlign_; }
  void setCaptionAlign(int align);  // 0..8, rows top / middle / bottom
  // One line: a caption too wide for the face is drawn on one line, cut at
  // its end with an ellipsis, in place of breaking into lines that the face
  // may be too low to show. The caption itself is kept whole.
  bool singleLineCaption() const { return singleLineCaption_; }
  void setSingleLineCaption(bool on);

  QString soundClick() const { return soundClick_; }
  void setSoundClick(const QString& path);
  QString soundOver() const { return soundOver_; }
  void setSoundOver(const QString& path);

  // ---- Methods.
  quintptr hWnd();
  // Shows the face from what is drawn on it.
  void Refresh();
  // Shows the about box modally.
  void ShowAboutBox();
  // Dotted rectangle on the face, one dot every 30 twips; with mInvert each
  // dot inverts the pixel under it.
  void DrawFocus(int mX1, int mY1, int mX2, int mY2, bool mInvert, quint32 mColor);
  // Paints the gradient background into the hidden buffer.
  void DrawLinear();
  // Runs the click (as a user's click would, when enabled).
  void click();

  // ---- Saved design. Keys as the property names ("ToolTipText" for
  // ToolTipTextEx); values equal to their saved defaults are not written.
  void writeProperties(PropertyBag& bag) const;
  void readProperties(const PropertyBag& bag);
  // The properties plus the size in twips ("_extentx", "_extenty").
  PropertyBag saveDesign() const;
  // A button restored from its design: properties, then its saved size.
  void restoreDesign(const PropertyBag& bag);

  // ---- State.
  QString accessKey() const { return accessKey_; }
  bool isFaceEnabled() const;
  bool isOver() const { return over_; }
  bool isPressed() const { return pressed_; }
  bool showsFocus() const { return hasFocusRect_; }
  bool clickPlayed() const { return clickPlayed_; }
  QPixmap currentPicture() const { return current_; }
  // The face as last drawn, and how many times it has been drawn.
  const QImage& face() const { return face_; }
  int redrawCount() const { return redraws_; }
  // The face's background picture (the gradient, or a Selected picture).
  QImage faceBackPicture() const { return faceBackPicture_; }

  // ---- The face's handlers. Qt's events arrive here; X and Y are twips on
  // the face; Button and Shift as the events carry them (left 1, right 2,
  // middle 4; Shift 1, Ctrl 2, Alt 4).
  void faceMouseDown(int button, int shift, float x, float y);
  void faceMouseMove(int button, int shift, float x, float y);
  void faceMouseUp(int button, int shift, float x, float y);
  void faceClick();
  void faceDblClick();
  void faceKeyDown(int keyCode, int shift);
  void faceKeyUp(int keyCode, int shift);
  void faceKeyPress(int keyAscii);
  void faceGotFocus();
  void faceLostFocus();
  // The host reports the access key.
  void accessKeyPress();

 signals:
  void Click();
  void DblClick();
  void KeyDown(int& keyCode, int& shift);
  void KeyPress(int& keyAscii);
  void KeyUp(int& keyCode, int& shift);
  void MouseDown(int& button, int& shift, float& x, float& y);
  void MouseMove(int& button, int& shift, float& x, float& y);
  void MouseUp(int& button, int& shift, float& x, float& y);
  // A property was assigned: the host's saved design is stale.
  void propertyChanged(const QString& name);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void initProperties();
  void DrawButton();
  void DrawBorder();
  void clearFace();
  void paintCaption(const QRect& rect, int format, quint32 color, const QString& text);
  void notify(const QString& name);
  // Stores a property's value, redraws when it changes the look, notifies.
  enum class Look { Same, Changes };
  template <typename T>
  void assign(T& field, const T& value, const char* name, Look look);
  void setAccessKey(const QString& key);
  void applyMousePointer();
  void showToolTip(QPoint pointer);
  void ShowDescription(const QString& text);
  void useIfHeld(const QPixmap& picture);
  int checked16(int value) const;
  QFont hostFont() const;
  double faceWidthTwips() const;
  double faceHeightTwips() const;

  // Properties.
  QString caption_;
  int borderStyle_ = 0;
  quint32 backColor_ = 0x00C0C0C0;
  quint32 foreColor_ = 0;
  quint32 borderHighlight_ = 0x00FFFFFF;
  quint32 borderShadow_ = 0;
  quint32 foreColorHigh_ = 0;
  quint32 foreColorShadow_ = 0x00808080;
  quint32 disableDark_ = 0x00808080;
  quint32 disableLight_ = 0x00FFFFFF;
  quint32 backColor2_ = 0x00C0C0C0;
  int backColAngle_ = 0;
  int backStyle_ = 0;
  QPixmap imgN_, imgO_, imgD_, imgDown_, imgS_, imgSO_;
  int picX_ = 0;
  int picY_ = 0;
  QVariant hyperLink_;
  QPixmap maskPicture_;
  quint32 maskColor_ = 0;
  int mousePointer_ = 0;
  QPixmap mouseIcon_;
  QString toolTipTextEx_;
  quint32 toolTipBackCol_ = 0x00E7FFFF;
  quint32 toolTipForeCol_ = 0;
  quint32 toolTipHighlightCol_ = 0x00FFFFFF;
  quint32 toolTipShadowCol_ = 0x00808080;
  QFont toolTipFont_;
  int toolTipSeconds_ = 3;
  QString butDescription_;
  QString butDscrpCtrl_;
  int buttonType_ = 0;
  bool focusIndicator_ = true;  // a focused button shows it has the focus
  int focusStyle_ = 0;
  quint32 focusColor_ = 0;
  bool selected_ = false;
  int captionStyle_ = 0;
  int captionAlign_ = 4;
  bool singleLineCaption_ = false;
  QString soundClick_;
  QString soundOver_;

  // State.
  QString accessKey_;
  QShortcut* shortcut_ = nullptr;
  bool enabled_ = true;  // the face's own enabled state
  bool over_ = false;    // pointer over the face
  bool sizing_ = false;  // a picture button sizing itself
  bool pressed_ = false;
  bool hasFocusRect_ = false;
  bool clickPlayed_ = false;
  bool restoring_ = false;   // reading the saved design: no notifications
  bool clickArmed_ = false;  // a left press on the face waits for its release
  QPixmap current_;          // the current state picture

  // Surfaces: the face's drawing, its background, and the hidden buffer.
  QImage face_;
  quint32 faceBackColor_ = 0x00C0C0C0;
  QImage faceBackPicture_;
  QImage picMem_;
  int redraws_ = 0;
  std::unique_ptr<Gradient> gradient_;
  bool gradientBoxPending_ = false;
};

}  // namespace vel
