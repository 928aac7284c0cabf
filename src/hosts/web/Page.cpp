#include "hosts/web/Page.hpp"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(double, jsNowMs, (), { return performance.now(); });
EM_JS(void, jsPresent, (const void* rgba, int top, int bottom), { Module.quorevanPage.present(rgba, top, bottom); });
EM_ASYNC_JS(void, jsSleep, (int ms), { await Module.quorevanPage.sleep(ms); });
EM_JS(double, jsAudioTaken, (), { return Module.quorevanPage.audioTaken(); });
EM_JS(void, jsAudioPush, (const void* samples, int count), { Module.quorevanPage.audioPush(samples, count); });
EM_JS(void, jsPadChanged, (int pad), { Module.quorevanPage.padChanged(pad); });
EM_JS(void, jsAudioRest, (int rest), { Module.quorevanPage.audioRest(rest !== 0); });
EM_JS(void, jsAudioRestart, (double position), { Module.quorevanPage.audioRestart(position); });
EM_JS(void, jsStatus, (const char* text), { Module.quorevanPage.status(UTF8ToString(text)); });
EM_JS(char*, jsLoadSettings, (), {
    const text = Module.quorevanPage.loadSettings();
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(void, jsChoiceMade, (const char* key, const char* value), {
    Module.quorevanPage.choiceMade(UTF8ToString(key), UTF8ToString(value));
});
EM_JS(int, jsSaveSettings, (const char* text), { return Module.quorevanPage.saveSettings(UTF8ToString(text)) ? 1 : 0; });
// clang-format on

namespace quorevan::web {

double pageNowMs() { return jsNowMs(); }
void pagePresent(const std::uint8_t* rgba, int top, int bottom) { jsPresent(rgba, top, bottom); }
void pageSleep(int ms) { jsSleep(ms); }
double pageAudioTaken() { return jsAudioTaken(); }
void pageAudioPush(const std::int16_t* samples, int count) { jsAudioPush(samples, count); }
void pagePadChanged(int pad) { jsPadChanged(pad); }
void pageAudioRest(bool rest) { jsAudioRest(rest ? 1 : 0); }
void pageAudioRestart(double position) { jsAudioRestart(position); }
void pageStatus(const std::string& text) { jsStatus(text.c_str()); }

std::string pageLoadSettings() {
    char* text = jsLoadSettings();
    std::string result = text;
    std::free(text);
    return result;
}

bool pageSaveSettings(const std::string& text) { return jsSaveSettings(text.c_str()) != 0; }

void pageChoiceMade(const std::string& key, const std::string& value) { jsChoiceMade(key.c_str(), value.c_str()); }

}  // namespace quorevan::web
