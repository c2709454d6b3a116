/* The pages read in the current scan session: a singly linked list, newest
 * node first, indexed from the oldest page. */
#ifndef VEXO_APP_VEXOIMAGELINK_H
#define VEXO_APP_VEXOIMAGELINK_H

typedef struct Vexo_Data* imagelink;

struct Vexo_Data {
    unsigned char* data;  // the page bytes, owned by the node
    int width;            // pixels per line
    int heigth;           // lines
    int bytes_per_line;
    int size;             // bytes in data
    int depth;            // bits per sample
    int type;             // SANE frame format (0 gray, 1 RGB)
    imagelink next;       // the next older node
};

/* Copies size bytes of data into a new node at the head; nothing is added
 * when memory runs out. */
void AddImageLink(const unsigned char* data, int width, int height, int bytes_per_line, int size, int depth,
                  int type);
int GetImageNum();
/* Index 0 is the first page added; null past the end. */
imagelink GetImageLink(int index);
void DestoryImageLink();
/* One line per node on standard output. */
void PrintImageLink();

#endif
