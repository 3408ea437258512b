#pragma once
// libmodbus as an independent server on a thread of its own, answering until destroyed:
// registers 0-99 (0x1000 + n holding, 0x2000 + n input) and coils 0-99; anything above is
// an illegal data address. A delay makes it a slow device: it takes a request, waits, then
// answers, one request after the other.
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <modbus.h>
#include <thread>
#include <unistd.h>

class ServidorLibModbus {
public:
    explicit ServidorLibModbus(modbus_t* ctx, std::chrono::milliseconds atraso = {}) : ctx_(ctx), atraso_(atraso)
    {
        mapa_ = modbus_mapping_new(100, 0, 100, 100);
        for (int i = 0; i < 100; ++i) {
            mapa_->tab_registers[i] = quint16(0x1000 + i);
            mapa_->tab_input_registers[i] = quint16(0x2000 + i);
        }
        modbus_set_indication_timeout(ctx_, 0, 100000);
    }
    ~ServidorLibModbus()
    {
        parar_ = true;
        if (thread_.joinable())
            thread_.join();
        modbus_mapping_free(mapa_);
        if (escuta_ >= 0)
            close(escuta_);
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
    ServidorLibModbus(const ServidorLibModbus&) = delete;
    ServidorLibModbus& operator=(const ServidorLibModbus&) = delete;

    void inicia(bool tcp)
    {
        thread_ = std::thread([this, tcp] {
            if (tcp) {
                int s = escuta_;
                modbus_tcp_accept(ctx_, &s);
            }
            uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
            while (!parar_) {
                const int n = modbus_receive(ctx_, q);
                if (n > 0) {
                    espera();
                    if (!parar_)
                        modbus_reply(ctx_, q, n, mapa_);
                } else if (n < 0 && errno != ETIMEDOUT && tcp) {
                    break;
                }
            }
        });
    }
    modbus_mapping_t* mapa_;
    modbus_t* ctx_;
    int escuta_ = -1;

private:
    // The delay, cut short when the server is destroyed.
    void espera()
    {
        const auto fim = std::chrono::steady_clock::now() + atraso_;
        while (!parar_ && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::chrono::milliseconds atraso_;
    std::thread thread_;
    std::atomic<bool> parar_{false};
};
