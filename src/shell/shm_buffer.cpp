/*
 * Backs a Wayland buffer with an anonymous memory file mapped into this process, so what is
 * painted through the QImage is what the compositor reads. Creation acquires the file, its mapping
 * and the buffer in turn, and the finished object owns the last two. The compositor's release
 * event clears the busy flag.
 */
#include "shm_buffer.h"

#include "platform/owned_descriptor.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace vantora {

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, QSize size) {
    // Four bytes per pixel without padding: 300 by 200 pixels give a stride of 1200 and a length
    // of 240000.
    const int stride = size.width() * 4;
    const auto length = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    const OwnedDescriptor memoryFile(memfd_create("vantora-panel", MFD_CLOEXEC));
    if (memoryFile.get() < 0 || ftruncate(memoryFile.get(), static_cast<off_t>(length)) != 0) return nullptr;
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFile.get(), 0);
    // An empty size ends here too, as mmap refuses a length of zero.
    if (memory == MAP_FAILED) return nullptr;
    // The pool keeps the memory for the buffer; the descriptor is not needed once it exists.
    wl_shm_pool* pool = wl_shm_create_pool(shm, memoryFile.get(), static_cast<int32_t>(length));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(memory, length, buffer, size, stride));
}

ShmBuffer::ShmBuffer(void* memory, std::size_t length, wl_buffer* buffer, QSize size, int stride)
    : memory_(memory), length_(length), buffer_(buffer),
      // Premultiplied ARGB in native 32-bit words is what the compositor's ARGB8888 means.
      image_(static_cast<uchar*>(memory), size.width(), size.height(), stride, QImage::Format_ARGB32_Premultiplied) {
    static constexpr wl_buffer_listener listener{.release = released};
    // The listener keeps this address, so the object must not move while the buffer exists.
    wl_buffer_add_listener(buffer_, &listener, this);
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    // The image only borrows this memory and does not free it.
    munmap(memory_, length_);
}

void ShmBuffer::released(void* data, wl_buffer*) {
    static_cast<ShmBuffer*>(data)->busy_ = false;
}

} // namespace vantora
