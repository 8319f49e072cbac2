// For server libraries: the export that joins a server's error descriptions to its host's.
//
// A server links its own copy of this layer, so its SetErrorDescription would otherwise write a per-thread slot that
// the host never reads. When the host's layer loads a server library it calls the server's BrevikComAttachHost (if
// exported) with its own setter; from then on the server's descriptions land where the host's
// LastErrorDescription() reads them. A server exports this symbol beside its Dll* entry points.
//
// Link a server with a version script that exports only those symbols (see piclib/src/omblet.map). Besides keeping
// its copy of this layer private, that stops GCC's "unique" symbols (inline variables such as the IIDs), which
// would mark the library as never to be unloaded.
#pragma once

#include <cstddef>

extern "C" {
using BrevikComErrorSink = void (*)(const char* text, size_t size);
using BrevikComAttachHostFn = void(BrevikComErrorSink sink);

void BrevikComAttachHost(BrevikComErrorSink sink);
}
