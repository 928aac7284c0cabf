// The speaker's output: plays the samples the game renders, in order, as they come. When none
// are there it plays silence and says how many frames it filled so, so the game's sound clock
// counts only the samples that really went out.
class SpeakerOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.unfilled = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'reset') {
        this.queue = [];
        this.offset = 0;
        return;
      }
      this.queue.push(event.data);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (i < out.length) {
      out.fill(0, i);
      this.unfilled += out.length - i;
      this.port.postMessage(this.unfilled);
    }
    return true;
  }
}

registerProcessor('quorevan-speaker', SpeakerOutput);
