// The colours and fonts of the player bar: a black playlist with green rows
// (white on blue when selected), a light grey menu with red disabled items,
// and the standard font on the lists, displays, menu and spin button.
#pragma once

// Sets the colours, then SetControlFont on playlistBox, elapsedTimeWindow,
// totalTimeWindow, songInfoWindow, popupMenu and volumeSpin, in that order.
void ApplyMainWindowStyles();
