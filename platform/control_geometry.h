#pragma once
#include <QWidget>

// Control geometry in twips. A control's left and top are measured from the inside top-left
// corner of its container: a bordered container's border is not part of its inside. Twips become
// whole pixels at 15 to a pixel, halves to even, so multiples of 15 read back exactly.
double TwipsLeft(const QWidget* control);
double TwipsTop(const QWidget* control);
double TwipsWidth(const QWidget* control);
double TwipsHeight(const QWidget* control);

void SetTwipsLeft(QWidget* control, double left);
void SetTwipsTop(QWidget* control, double top);
// A negative (or non-finite) size is refused: nothing changes and the result is false.
bool SetTwipsWidth(QWidget* control, double width);
bool SetTwipsHeight(QWidget* control, double height);
// Places a control at its given position and size, in twips.
void SetTwipsGeometry(QWidget* control, double left, double top, double width, double height);

// A window's outer size in twips: its client area and the frame that the window system reports
// around it, title bar and menu bar included.
double OuterWidthTwips(const QWidget* window);
double OuterHeightTwips(const QWidget* window);
// A window's outer top-left corner on the screen (its frame's), in twips.
double OuterLeftTwips(const QWidget* window);
double OuterTopTwips(const QWidget* window);
void SetOuterLeftTwips(QWidget* window, double left);
void SetOuterTopTwips(QWidget* window, double top);
// Sets a window's outer width or height; its client area gets what the frame leaves. A value set
// before the window manager has framed the window is applied again once it has (WindowFrame). A
// negative size is refused as for a control.
bool SetOuterWidthTwips(QWidget* window, double width);
bool SetOuterHeightTwips(QWidget* window, double height);
