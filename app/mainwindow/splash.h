#pragma once
// The start-up splash screen: a 464 x 188 picture with a one-pixel black frame, shown
// for `ms` milliseconds while window messages go on being processed.
void ShowSplashScreen(int ms);
