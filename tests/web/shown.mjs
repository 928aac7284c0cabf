// What a page of the game shows on the screen, for the end-to-end runs.

// What the screen shows (the browser's own picture of the page, in device pixels) at the centre
// of each source pixel's place, as 0xRRGGBB, row by row.
export async function shownAtPixelCentres(page) {
  // Two frames: the last picture and the last layout have reached the screen.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shot = await page.screenshot({ encoding: 'base64', captureBeyondViewport: false });
  return page.evaluate(async (png) => {
    const blob = await (await fetch('data:image/png;base64,' + png)).blob();
    const image = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    const all = context.getImageData(0, 0, image.width, image.height).data;
    const p = quorevanTest.picture();
    const out = new Array(64000);
    for (let y = 0; y < 200; ++y) {
      const cy = p.y + Math.floor(((y + 0.5) * p.height) / 200);
      for (let x = 0; x < 320; ++x) {
        const cx = p.x + Math.floor(((x + 0.5) * p.width) / 320);
        const i = 4 * (cy * image.width + cx);
        out[y * 320 + x] = (all[i] << 16) | (all[i + 1] << 8) | all[i + 2];
      }
    }
    return out;
  }, shot);
}
