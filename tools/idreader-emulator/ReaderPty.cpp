/*
 * Connects the reader to the pty link; Stop must come before baud_, which the peer uses, is
 * destroyed.
 */
#include "ReaderPty.h"

#include <utility>

namespace vexo_idreader_emu {

ReaderPty::ReaderPty(IdReader& reader) {
    vexo_pty::DuePeer peer = vexo_pty::DuePeerOf(reader);
    peer.baud = &baud_;
    StartDue(std::move(peer));
}

ReaderPty::~ReaderPty() { Stop(); }

void ReaderPty::SetLineSpeed(int baud) { baud_ = baud; }

}  // namespace vexo_idreader_emu
