// The sound and picture resources, fetched by file name from the resources folder.
// A sound is looked for once in the life of the process (a failed load stays none);
// the picture is looked for on every request until one load has succeeded.
#pragma once

#include "sound.h"

#include <QImage>
#include <QString>

namespace resources {

// The resources folder: "pest-resources" beside the binary in a build tree, or
// <prefix>/share/pest/resources for an installed copy; "" when neither exists.
QString folder();
// Tests point the accessors elsewhere; an empty text restores the default lookup.
void setFolder(const QString& path);
// Tests replace how sounds are opened; an empty loader restores loadSound().
void setSoundLoader(SoundLoader loader);
// Forgets every cached resource (tests only: the tool keeps them for its life).
void resetCache();
// The exit clean-up: releases the sounds for good (every sound accessor returns none
// from then on); the picture stays. Runs by itself when the application object is
// destroyed, if not called before.
void releaseSounds();

// The accessors; nullptr is "none".
Sound* s0();
Sound* s1();
Sound* s2();
Sound* s3();
Sound* s4();
Sound* s5();
Sound* s6();
Sound* s7();
Sound* s8();
Sound* s9();
Sound* digit(int d); // s0 .. s9 by number; nullptr outside 0..9
Sound* Click();
Sound* ding2();
const QImage* newPESTGraphic();

} // namespace resources
