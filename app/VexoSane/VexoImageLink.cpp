#include "VexoImageLink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
imagelink linkhead = nullptr;
int imageNum = 0;
}  // namespace

void AddImageLink(const unsigned char* data, int width, int height, int bytes_per_line, int size, int depth,
                  int type) {
    if (size < 0) return;
    auto* node = static_cast<Vexo_Data*>(std::malloc(sizeof(Vexo_Data)));
    if (!node) return;
    node->data = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    if (!node->data) {
        std::free(node);
        return;
    }
    if (size > 0) std::memcpy(node->data, data, size);
    node->width = width;
    node->heigth = height;
    node->bytes_per_line = bytes_per_line;
    node->size = size;
    node->depth = depth;
    node->type = type;
    node->next = linkhead;
    linkhead = node;
    ++imageNum;
}

int GetImageNum() { return imageNum; }

imagelink GetImageLink(int index) {
    if (index < 0 || index >= imageNum) return nullptr;
    imagelink node = linkhead;
    for (int steps = imageNum - index - 1; node && steps > 0; --steps) node = node->next;
    return node;
}

void DestoryImageLink() {
    imageNum = 0;
    while (linkhead) {
        imagelink next = linkhead->next;
        std::free(linkhead->data);
        std::free(linkhead);
        linkhead = next;
    }
}

void PrintImageLink() {
    for (int i = 0; i < imageNum; ++i) {
        const imagelink node = GetImageLink(i);
        std::printf("%d: width %d height %d bytes_per_line %d size %d depth %d type %d\n", i, node->width,
                    node->heigth, node->bytes_per_line, node->size, node->depth, node->type);
    }
}
