// The eleven built-in skins: Qt style sheets chosen by index, with their Chinese names.
#pragma once

#include <QString>

inline constexpr int kSkinCount = 11;

// The display name of skin AIndex ("蓝色Office2010" ... "深灰色皮肤") in the window's language;
// empty outside the list.
QString SkinName(int AIndex);
// The style sheet of skin AIndex, from the program's resources; empty outside the list.
QString SkinStyleSheet(int AIndex);
// Makes skin AIndex the style of every window of the application. False outside the list.
bool ApplySkin(int AIndex);

// Registers the program's resources (icons, skins, help pages, translations) linked in from the
// app library.
// Called before the first window is made; calling it again does no harm.
void InitResources();
