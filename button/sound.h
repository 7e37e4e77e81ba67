// Sounds of the button: the wave files named by SoundClick and SoundOver are
// played asynchronously through a player that tests can replace.
#pragma once

#include <QPointer>
#include <QSoundEffect>
#include <QString>

namespace vel {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing the wave file and returns at once. Never fails: a file
  // that cannot be played plays nothing.
  virtual void play(const QString& path) = 0;
};

// The player of the program: Qt Multimedia, silent when the file is missing
// or there is no audio output.
class QtSoundPlayer : public SoundPlayer {
 public:
  void play(const QString& path) override;

 private:
  // Owned by the application, so that it goes before the audio system does.
  QPointer<QSoundEffect> effect_;
};

// The player PlayWave uses: the one set with setSoundPlayer, else the
// program's own.
SoundPlayer& soundPlayer();
// Replaces the player (not owned); nullptr goes back to the program's own.
void setSoundPlayer(SoundPlayer* player);

// Plays a wave file asynchronously; an empty path plays nothing and no error
// ever reaches the caller. A new sound replaces the one playing.
void PlayWave(const QString& path);

}  // namespace vel
