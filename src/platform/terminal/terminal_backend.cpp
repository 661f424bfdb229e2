// The ncursesw console backend (placeholder until the backend lands).
