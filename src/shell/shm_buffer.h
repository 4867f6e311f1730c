#pragma once

#include <QImage>
#include <QSize>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace vantora {

// A Wayland buffer in shared memory, premultiplied ARGB, that the application paints through a
// QImage and the compositor reads. Busy from being attached until the compositor releases it.
class ShmBuffer {
public:
    // None when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, QSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    QImage& image() { return image_; }
    bool isBusy() const { return busy_; }
    // The compositor reads it from now until it releases it.
    void markAttached() { busy_ = true; }

private:
    ShmBuffer(void* memory, std::size_t length, wl_buffer* buffer, QSize size, int stride);

    static void released(void* data, wl_buffer* buffer);

    void* memory_;
    std::size_t length_;
    wl_buffer* buffer_;
    QImage image_;
    bool busy_ = false;
};

} // namespace vantora
