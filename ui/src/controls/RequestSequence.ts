// The numbering of a field's requests, so that only the newest answer counts.

// Numbers the requests of a field that asks the back end about what the user typed, so that a
// late answer to an earlier text is dropped.
export class RequestSequence {
  private latest = 0;
  private valid = 0;
  private mounted = true;
  private shown: unknown;

  begin(): number {
    this.latest += 1;
    return this.latest;
  }

  invalidate(): void {
    this.valid = this.latest;
  }

  superseded(request: number): boolean {
    return request !== this.latest || request <= this.valid;
  }

  // Kept up to date by the field: whether it is mounted and what it shows.
  track(mounted: boolean, shown: unknown): void {
    this.mounted = mounted;
    this.shown = shown;
  }

  showing(value: unknown): boolean {
    return this.mounted && Object.is(this.shown, value);
  }
}
