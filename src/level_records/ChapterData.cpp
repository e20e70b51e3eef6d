/*
 * Passes the fields of one placed object to a visitor under their own names, so reading and
 * writing share one list.
 */
#include "src/level_records/ChapterData.h"

#include "engine/core/FieldVisitor.h"

void ChapterData::Reflect(engine::FieldVisitor& v) {
    v("nType", nType);
    v("szName", szName);
    v("nShape", nShape);
    v("fXPos", fXPos);
    v("fYPos", fYPos);
    v("fXScale", fXScale);
    v("fYScale", fYScale);
    v("fRotation", fRotation);
    v("fYRotation", fYRotation);
    v("bHelpObj", bHelpObj);
    v("szParams", szParams);
}
