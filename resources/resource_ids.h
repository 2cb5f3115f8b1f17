#pragma once

// Names of the resources the .scr carries. The pictures are whole .bmp files stored as
// RCDATA, so the program decodes them with the same reader as the files a user chooses.
#define VZ_STRING_DESCRIPTION 1
#define VZ_ICON_MAIN 100

#define VZ_RES_PLANE_SHEET "PLANESHEET"
#define VZ_RES_KUMO_SHEET "KUMOSHEET"
#define VZ_RES_WOOD_SHEET "WOODSHEET"
#define VZ_RES_BIGPLANE_SHEET "BIGPLANESHEET"
#define VZ_RES_TILE "TILE"
#define VZ_RES_PLANE_PICTURE "PLANEPICTURE"
#define VZ_RES_OK_GLYPH "OKGLYPH"
#define VZ_RES_CANCEL_GLYPH "CANCELGLYPH"
