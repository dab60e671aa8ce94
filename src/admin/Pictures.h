#pragma once

#include <QPixmap>

// The pictures of the dialogs, drawn here so no image files are needed.
QPixmap germanFlagPicture();   // 32 x 32, black-red-gold tricolour
QPixmap britishFlagPicture();  // 32 x 32, union flag
QPixmap okPicture();           // green tick for OK buttons
QPixmap cancelPicture();       // red cross for cancel and close buttons
