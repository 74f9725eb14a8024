(* SPDX-License-Identifier: BSL-1.0 *)
(* The hypotheses of numerator.sh's and divisor.sh's cases, each a bound
   on a rounded sum that Gappa cannot find itself: monotonic rounding of
   the case's own bounds, where those bounds are doubles. In the unbounded
   format that the scripts use (Range.v), in any rounding mode; each
   conclusion is written as the script states it. *)
From Coq Require Import Reals Lra.
From Flocq Require Import Core Mult_error.
From Divdc3 Require Import Double Range.
Open Scope R_scope.

(* A ratio's bounds from its numerator's, the divisor positive. *)
Lemma ratio_between : forall n d lo hi, 0 < d -> lo * d <= n <= hi * d -> lo <= n / d <= hi.
Proof.
  intros n d lo hi D [H1 H2]. split.
  - apply Rmult_le_reg_r with d; [exact D|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra.
  - apply Rmult_le_reg_r with d; [exact D|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra.
Qed.

Section Sums.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation fx := (generic_format radix2 fexp_x).
Notation rx := (round radix2 fexp_x rnd).

Lemma rounded_between : forall lo hi z, fx lo -> fx hi -> lo <= z <= hi -> lo <= rx z <= hi.
Proof.
  intros lo hi z Hlo Hhi [H1 H2]. split.
  - rewrite <- (round_generic radix2 fexp_x rnd lo Hlo). apply round_le; auto with typeclass_instances.
  - rewrite <- (round_generic radix2 fexp_x rnd hi Hhi). apply round_le; auto with typeclass_instances.
Qed.

Lemma rounded_above : forall lo z, fx lo -> lo <= z -> lo <= rx z.
Proof.
  intros lo z Hlo H. rewrite <- (round_generic radix2 fexp_x rnd lo Hlo). apply round_le; auto with typeclass_instances.
Qed.

Lemma twice : forall x, fx x -> fx (2 * x).
Proof.
  intros x Hx. replace (2 * x) with (x * bpow radix2 1) by (rewrite bpow_1; simpl; ring).
  now apply mult_bpow_exact_FLX.
Qed.

Lemma half : forall x, fx x -> fx (x / 2).
Proof.
  intros x Hx. replace (x / 2) with (x * bpow radix2 (-1))
    by (simpl; unfold Rdiv; rewrite IZR_Zpower_pos; simpl; field).
  now apply mult_bpow_exact_FLX.
Qed.

(* Case Ia (and the divisor's sum): 0 <= q <= p, so p <= ns <= 2p. *)
Theorem case_Ia : forall p q, fx p -> 0 < p -> 0 <= q <= p ->
  0 <= (rx (p + q) - p) / p <= 1.
Proof.
  intros p q Hp P Q.
  destruct (rounded_between p (2 * p) (p + q) Hp (twice p Hp)) as [H1 H2]; [lra|].
  apply ratio_between; lra.
Qed.

(* Case Ib: -p/2 <= q <= 0, so p/2 <= ns <= p. *)
Theorem case_Ib : forall p q, fx p -> 0 < p -> - (p / 2) <= q <= 0 ->
  - / 2 <= (rx (p + q) - p) / p <= 0.
Proof.
  intros p q Hp P Q.
  destruct (rounded_between (p / 2) p (p + q) (half p Hp) Hp) as [H1 H2]; [lra|].
  apply ratio_between; lra.
Qed.

(* Case IIa: 0 <= p <= q, so 2p <= ns, and ns/2 <= qp <= ns for
   qp = s - p rounded. *)
Theorem case_IIa : forall p q, fx p -> fx q -> 0 < q -> 0 <= p <= q ->
  let ns := rx (p + q) in let qp := rx (ns - p) in
  0 <= (ns - qp) / qp <= 1.
Proof.
  intros p q Hp Hq Q P ns qp.
  assert (Hns : fx ns) by (apply generic_format_round; auto with typeclass_instances).
  assert (H2p : 2 * p <= ns) by (apply rounded_above; [now apply twice | lra]).
  assert (Hq' : q <= ns) by (apply rounded_above; [exact Hq | lra]).
  destruct (rounded_between (ns / 2) ns (ns - p) (half ns Hns) Hns) as [H1 H2]; [lra|].
  fold qp in H1, H2.
  apply ratio_between; lra.
Qed.

(* Case IIb: -q/2 <= p <= 0, so -p <= ns, and ns <= qp <= 2ns. *)
Theorem case_IIb : forall p q, fx p -> fx q -> 0 < q -> - (q / 2) <= p <= 0 ->
  let ns := rx (p + q) in let qp := rx (ns - p) in
  - / 2 <= (ns - qp) / qp <= 0.
Proof.
  intros p q Hp Hq Q P ns qp.
  assert (Hns : fx ns) by (apply generic_format_round; auto with typeclass_instances).
  assert (Hp' : - p <= ns) by (apply rounded_above; [now apply generic_format_opp | lra]).
  assert (Hq' : q / 2 <= ns) by (apply rounded_above; [now apply half | lra]).
  destruct (rounded_between ns (2 * ns) (ns - p) Hns (twice ns Hns)) as [H1 H2]; [lra|].
  fold qp in H1, H2.
  apply ratio_between; lra.
Qed.
End Sums.

(* The divisor's squares, as doubles, keep the order of the parts'
   magnitudes: 0 <= q <= p for divisor.sh. *)
Theorem squares_ordered : forall rnd { valid_rnd : Valid_rnd rnd } small large,
  Rabs small <= Rabs large ->
  0 <= rd rnd (small * small) <= rd rnd (large * large).
Proof.
  intros rnd valid small large H. unfold rd. split.
  - rewrite <- (round_0 radix2 fexp rnd). apply round_le; auto with typeclass_instances.
    nra.
  - apply round_le; auto with typeclass_instances.
    replace (small * small) with (Rabs small * Rabs small)
      by (rewrite <- Rabs_mult; apply Rabs_pos_eq; nra).
    replace (large * large) with (Rabs large * Rabs large)
      by (rewrite <- Rabs_mult; apply Rabs_pos_eq; nra).
    apply Rmult_le_compat; auto using Rabs_pos.
Qed.
