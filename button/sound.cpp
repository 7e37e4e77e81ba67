/*
 * Plays wave files through a player that can be replaced. PlayWave skips an empty path and
 * swallows exceptions. soundPlayer returns the player given to setSoundPlayer or, failing that, a
 * static QtSoundPlayer that reuses one sound effect.
 */
#include "button/sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <exception>

namespace vel {

namespace {
SoundPlayer* g_player = nullptr;
}  // namespace

void QtSoundPlayer::play(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile() || !file.isReadable()) return;
  if (QMediaDevices::audioOutputs().isEmpty()) return;
  // The effect is created on first use with the application as parent. If the parent destroys it,
  // the QPointer goes null and a new effect is made.
  if (!effect_) effect_ = new QSoundEffect(QCoreApplication::instance());
  const QUrl source = QUrl::fromLocalFile(file.absoluteFilePath());
  // Stopping first lets a new sound replace the one playing. The source is reset only when the
  // file changes.
  effect_->stop();
  if (effect_->source() != source) effect_->setSource(source);
  effect_->play();
}

SoundPlayer& soundPlayer() {
  if (g_player) return *g_player;
  static QtSoundPlayer own;
  return own;
}

void setSoundPlayer(SoundPlayer* player) { g_player = player; }

void PlayWave(const QString& path) {
  if (path.isEmpty()) return;
  try {
    soundPlayer().play(path);
  } catch (const std::exception&) {
    // A sound that cannot be played is no error of the button.
  }
}

}  // namespace vel
