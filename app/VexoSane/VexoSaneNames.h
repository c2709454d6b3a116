/* Texts for debug listings of SANE option descriptors. */
#ifndef VEXO_APP_VEXOSANENAMES_H
#define VEXO_APP_VEXOSANENAMES_H

/* The SANE name of a value type ("SANE_TYPE_BOOL" to "SANE_TYPE_GROUP");
 * an empty text for any other value. */
const char* PrintType(int type);
/* The constraint type's name without its prefix ("NONE", "RANGE",
 * "WORD_LIST", "STRING_LIST"); an empty text for any other value. */
const char* PrintConstraintType(int constraint);
/* A unit's suffix, blank-padded to three characters: "   " (none), "pel",
 * "bit", "mm ", "dpi", "%  ", "us "; an empty text for any other value. */
const char* PrintSuffix(int unit);

#endif
