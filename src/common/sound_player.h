#ifndef SOUND_PLAYER_H
#define SOUND_PLAYER_H

#include <QString>

// Plays the alarm sounds (PCM WAVE resources) on the audio output device.
// Main thread only; the players go with the application.
namespace sound_player {

// Starts the sound at once, beside any earlier one still playing out; an
// alarm while the same sound is still sounding shares it. A sound that
// cannot play (no device, a device refusing its format, an unreadable
// file) is logged once, with the reason, and stays silent.
void play(const QString &resource);

}

#endif
